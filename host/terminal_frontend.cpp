/*
 * Runs an interactive session on a text terminal: pictures go out as the rows that changed, and
 * typed bytes come in through a decoder as keys for the queue. The picture and the rows last
 * written are kept, so a resize can redraw without scanning out again. PumpEvents does the waiting
 * and leads to the reading and decoding; a lost terminal stops the machine.
 */
#include "host/terminal_frontend.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include "host/terminal_render.h"
#include "platform/exit.h"
#include "platform/machine.h"

namespace host {

std::unique_ptr<TerminalFrontend> TerminalFrontend::Open(Session& session, std::string* error) {
  std::unique_ptr<TerminalMode> mode = TerminalMode::Enter(STDIN_FILENO, STDOUT_FILENO, error);
  if (!mode) return nullptr;
  return std::unique_ptr<TerminalFrontend>(new TerminalFrontend(session, std::move(mode)));
}

TerminalFrontend::TerminalFrontend(Session& session, std::unique_ptr<TerminalMode> mode)
    : InteractiveFrontend(session), mode_(std::move(mode)) {
  mode_->Size(&columns_, &rows_);
}

void TerminalFrontend::Finish(platform::Machine& machine, const platform::MachineStop& stop) {
  (void)machine;
  (void)stop;
  mode_->Restore();
}

void TerminalFrontend::Show(platform::Machine& machine) {
  picture_ = platform::ScanOutIndexed(machine);
  Draw(false);
}

void TerminalFrontend::Draw(bool whole) {
  std::vector<std::string> rows = RenderTerminalRows(picture_, columns_, rows_);
  std::string out;
  // The colour reset comes before the clearing because many terminals clear with the current
  // background. The emptied rows then differ from the rendered ones, so each is written.
  if (whole || shownRows_.size() != rows.size()) {
    out = "\x1b[0m\x1b[2J";
    shownRows_.assign(rows.size(), std::string());
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (!whole && rows[r] == shownRows_[r]) continue;
    out += "\x1b[" + std::to_string(r + 1) + ";1H";
    out += rows[r];
  }
  if (!out.empty()) mode_->Write(out);
  shownRows_ = std::move(rows);
}

void TerminalFrontend::QueueAll(const std::vector<uint16_t>& keys) {
  for (uint16_t key : keys) QueueKey(key);
}

void TerminalFrontend::ReadKeys(platform::Machine& machine) {
  (void)machine;
  char buffer[256];
  const ssize_t got = ::read(mode_->inFd(), buffer, sizeof buffer);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
  // The terminal went away (closed, hung up): as if its window were closed.
  if (got <= 0) platform::StopMachine(platform::StopReason::kHostClosed, 0);
  std::vector<uint16_t> keys;
  // The cast needs got above zero, so this line relies on StopMachine not coming back. An
  // unfinished sequence stays in the decoder for the next read.
  decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(got)), &keys);
  QueueAll(keys);
  // The rest of a sequence gets its time from the last byte that came.
  if (decoder_.pending()) pendingSince_ = std::chrono::steady_clock::now();
}

void TerminalFrontend::PumpEvents(platform::Machine& machine, int timeoutMilliseconds) {
  using Clock = std::chrono::steady_clock;
  int timeout = timeoutMilliseconds;
  // An unfinished sequence shortens the wait to what is left of its time: with 20 ms left, a
  // timeout of 100 or of -1 (no limit) becomes 20. The time waited is rounded down, so poll does
  // not wake a fraction too early.
  if (decoder_.pending()) {
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pendingSince_).count();
    const int rest =
        std::max(0, TerminalKeyDecoder::kEscapeTimeoutMilliseconds - static_cast<int>(waited));
    timeout = timeout < 0 ? rest : std::min(timeout, rest);
  }
  pollfd fds[2] = {{mode_->inFd(), POLLIN, 0}, {mode_->resizeFd(), POLLIN, 0}};
  const int ready = ::poll(fds, 2, timeout);
  if (ready < 0 && errno != EINTR) platform::StopMachine(platform::StopReason::kHostClosed, 0);
  // Asked whatever poll returned, since a signal that interrupts it gives -1.
  if (mode_->TakeResize()) {
    mode_->Size(&columns_, &rows_);
    Draw(true);
  }
  if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) ReadKeys(machine);
  // Comes after the reading, so that bytes just arrived can complete the sequence before its time
  // is called.
  if (decoder_.pending() &&
      Clock::now() - pendingSince_ >=
          std::chrono::milliseconds(TerminalKeyDecoder::kEscapeTimeoutMilliseconds)) {
    std::vector<uint16_t> keys;
    decoder_.Timeout(&keys);
    QueueAll(keys);
  }
}

}  // namespace host
