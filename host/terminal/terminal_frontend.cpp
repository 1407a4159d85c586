#include "host/terminal/terminal_frontend.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "host/terminal/terminal_kitty.h"
#include "host/terminal/terminal_query.h"
#include "host/terminal/terminal_render.h"
#include "host/terminal/terminal_sixel.h"
#include "platform/exit.h"
#include "platform/machine.h"

namespace host {

namespace {

// How long a terminal has to answer: long enough for one across the world
// over SSH. Every terminal that emulates a VT100 answers DA1 at once.
constexpr int kAnswerMilliseconds = 1000;
// A cell's size when the terminal does not say.
constexpr int kGuessedCellWidth = 10;
constexpr int kGuessedCellHeight = 20;
// The most columns and rows drawn: a terminal may say it has 65535 of each,
// and blank cells alone would then be gigabytes a frame.
constexpr int kMostCells = 1024;

}  // namespace

std::unique_ptr<TerminalFrontend> TerminalFrontend::Open(Session& session,
                                                         std::optional<TerminalGraphics> graphics,
                                                         std::string* error) {
  std::unique_ptr<TerminalMode> mode = TerminalMode::Enter(STDIN_FILENO, STDOUT_FILENO, error);
  if (!mode) return nullptr;
  const char* termVariable = std::getenv("TERM");
  const std::string_view term = termVariable != nullptr ? termVariable : "";
  TerminalAnswers answers;
  std::string input;
  int pixelWidth = 0, pixelHeight = 0;
  mode->PixelSize(&pixelWidth, &pixelHeight);
  const bool pixelSizeKnown = pixelWidth > 0 && pixelHeight > 0;
  if (TerminalWantsAsking(graphics, term, pixelSizeKnown)) {
    answers = AskTerminal(mode->inFd(), mode->outFd(), !graphics, !pixelSizeKnown,
                          kAnswerMilliseconds, &input);
  }
  std::unique_ptr<TerminalFrontend> frontend(new TerminalFrontend(
      session, std::move(mode), ChooseTerminalGraphics(graphics, term, answers),
      KittyEditsParts(term), answers.cellWidth, answers.cellHeight));
  // Keys typed while the terminal answered.
  std::vector<uint16_t> keys;
  frontend->decoder_.Feed(input, &keys);
  frontend->QueueAll(keys);
  if (frontend->decoder_.pending()) frontend->pendingSince_ = std::chrono::steady_clock::now();
  return frontend;
}

TerminalFrontend::TerminalFrontend(Session& session, std::unique_ptr<TerminalMode> mode,
                                   TerminalGraphics graphics, bool editsParts, int cellWidth,
                                   int cellHeight)
    : InteractiveFrontend(session),
      mode_(std::move(mode)),
      screen_(graphics, editsParts),
      answeredCellWidth_(cellWidth),
      answeredCellHeight_(cellHeight) {
  UpdateSize();
}

void TerminalFrontend::UpdateSize() {
  int columns = 80, rows = 24;
  mode_->Size(&columns, &rows);
  columns_ = std::min(columns, kMostCells);
  rows_ = std::min(rows, kMostCells);
  int width = 0, height = 0;
  mode_->PixelSize(&width, &height);
  if (width > 0 && height > 0) {
    cellWidth_ = std::max(1, width / columns);
    cellHeight_ = std::max(1, height / rows);
  } else if (answeredCellWidth_ > 0 && answeredCellHeight_ > 0) {
    cellWidth_ = answeredCellWidth_;
    cellHeight_ = answeredCellHeight_;
  } else {
    cellWidth_ = kGuessedCellWidth;
    cellHeight_ = kGuessedCellHeight;
  }
}

void TerminalFrontend::Finish(platform::Machine& machine, const platform::MachineStop& stop) {
  (void)machine;
  (void)stop;
  // The image's data is the terminal's to let go.
  const std::string release = screen_.Release();
  if (!release.empty()) mode_->Write(release);
  mode_->Restore();
}

void TerminalFrontend::ShowNote(const std::string& note) {
  note_ = note;
  noteEnds_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kNoteMilliseconds);
  mode_->Write(NoteBytes());
}

std::string TerminalFrontend::NoteBytes() const {
  if (!noteEnds_) return "";
  // As many of its characters (it is printable UTF-8) as the row holds.
  const std::string text = " " + note_ + " ";
  std::size_t end = 0;
  for (int shown = 0; end < text.size(); ++end) {
    const bool starts = (static_cast<unsigned char>(text[end]) & 0xC0) != 0x80;
    if (starts && shown++ == columns_) break;
  }
  return "\x1b[" + std::to_string(rows_) + ";1H\x1b[0;7m" + text.substr(0, end) + "\x1b[0m";
}

void TerminalFrontend::EndNoteWhenDue() {
  if (!noteEnds_ || std::chrono::steady_clock::now() < *noteEnds_) return;
  noteEnds_.reset();
  if (!screen_.RedrawLastRow()) {
    // Below an image, or before the first picture: the row is empty.
    mode_->Write("\x1b[" + std::to_string(rows_) + ";1H\x1b[0m\x1b[2K");
    return;
  }
  Draw(false);
}

void TerminalFrontend::Show(platform::Machine& machine) {
  picture_ = platform::ScanOutIndexed(machine);
  Draw(false);
}

void TerminalFrontend::Draw(bool whole) {
  const std::string out =
      screen_.Frame(picture_, {columns_, rows_, cellWidth_, cellHeight_}, whole);
  if (!out.empty()) mode_->Write(out + NoteBytes());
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
  decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(got)), &keys);
  QueueAll(keys);
  // The rest of a sequence gets its time from the last byte that came.
  if (decoder_.pending()) pendingSince_ = std::chrono::steady_clock::now();
}

void TerminalFrontend::PumpEvents(platform::Machine& machine, int timeoutMilliseconds) {
  using Clock = std::chrono::steady_clock;
  int timeout = timeoutMilliseconds;
  if (decoder_.pending()) {
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pendingSince_).count();
    const int rest =
        std::max(0, TerminalKeyDecoder::kEscapeTimeoutMilliseconds - static_cast<int>(waited));
    timeout = timeout < 0 ? rest : std::min(timeout, rest);
  }
  if (noteEnds_) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*noteEnds_ - Clock::now()).count();
    const int rest = static_cast<int>(std::max<int64_t>(left, 0));
    timeout = timeout < 0 ? rest : std::min(timeout, rest);
  }
  pollfd fds[2] = {{mode_->inFd(), POLLIN, 0}, {mode_->resizeFd(), POLLIN, 0}};
  const int ready = ::poll(fds, 2, timeout);
  if (ready < 0 && errno != EINTR) platform::StopMachine(platform::StopReason::kHostClosed, 0);
  if (mode_->TakeResize()) {
    UpdateSize();
    Draw(true);
  }
  if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) ReadKeys(machine);
  EndNoteWhenDue();
  if (decoder_.pending() &&
      Clock::now() - pendingSince_ >=
          std::chrono::milliseconds(TerminalKeyDecoder::kEscapeTimeoutMilliseconds)) {
    std::vector<uint16_t> keys;
    decoder_.Timeout(&keys);
    QueueAll(keys);
  }
}

}  // namespace host
