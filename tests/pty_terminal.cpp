/*
 * Runs kurvo on the far side of a pseudo-terminal while the test holds the master side. Start must
 * come first; then Type sends keys, ReadUntil appends what arrives to output_, and Wait looks for
 * the exit while it goes on reading through ReadUntil. A positive pid_ marks a child not yet
 * collected: Wait resets it, and the destructor deals with one that is left.
 */
#include "tests/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "tests/null_terminated.h"

namespace kurvo_tests {

// The test on pid_ matters: it is -1 after a successful Wait, and kill with -1 would signal every
// process the test may signal. The waitpid leaves no zombie behind.
PtyTerminal::~PtyTerminal() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
}

bool PtyTerminal::Start(const std::vector<std::string>& args, const std::string& workDir,
                        const std::string& term, const PtySize& size,
                        const std::vector<std::string>& env, const std::string& errPath) {
  winsize window{};
  window.ws_col = static_cast<unsigned short>(size.columns);
  window.ws_row = static_cast<unsigned short>(size.rows);
  window.ws_xpixel = static_cast<unsigned short>(size.pixelWidth);
  window.ws_ypixel = static_cast<unsigned short>(size.pixelHeight);
  std::vector<std::string> argvStrings = {KURVO_BINARY};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv = NullTerminated(argvStrings);
  // The window size is handed over here, so it is set before kurvo can ask for it.
  pid_ = ::forkpty(&master_, nullptr, nullptr, &window);
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    // A terminal and no desktop: kurvo takes over the terminal.
    ::setenv("TERM", term.c_str(), 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    // Applied after the defaults above, so a test can override even TERM or DISPLAY. The split is
    // at the first '=': A=b=c sets A to b=c.
    for (const std::string& variable : env) {
      const std::size_t equals = variable.find('=');
      ::setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
    }
    // Opened before the chdir, so a relative errPath counts from the test's folder.
    if (!errPath.empty()) {
      const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(err, 2);
      ::close(err);
    }
    if (::chdir(workDir.c_str()) != 0) ::_exit(126);
    ::execv(KURVO_BINARY, argv.data());
    ::_exit(127);
  }
  // True means only that the fork worked; a failed chdir or exec shows later as exit code 126 or
  // 127 from Wait.
  return true;
}

// A write may take only part of the bytes, so the loop goes on from where it stopped. On an error
// the rest is dropped without notice.
void PtyTerminal::Type(const std::string& bytes) {
  for (std::size_t written = 0; written < bytes.size();) {
    const ssize_t n = ::write(master_, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    written += static_cast<std::size_t>(n);
  }
}

bool PtyTerminal::ReadUntil(int timeoutMilliseconds,
                            const std::function<bool(const std::string&)>& condition) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  for (;;) {
    // Asked before any reading, and about everything since Start, so text from an earlier step can
    // meet the condition at once.
    if (condition(output_)) return true;
    // Rounded up, so that 0.4 ms left becomes a wait of 1 ms and not an early end.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return false;
    pollfd fd = {master_, POLLIN, 0};
    const int ready = ::poll(&fd, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return condition(output_);
    char buffer[65536];
    // Linux reports a closed far side as an error (EIO), not as 0 bytes, so both end the reading
    // below.
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return condition(output_);  // kurvo closed the terminal
    output_.append(buffer, static_cast<std::size_t>(got));
  }
}

// Returns -2 when a signal ended kurvo. After -1 for lack of time pid_ is kept, so Wait can be
// called again.
int PtyTerminal::Wait(int timeoutMilliseconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  while (pid_ > 0) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    }
    // Looked at between reads of up to 50 ms, so the wait can run over by about that much.
    if (Clock::now() >= end) return -1;
    // Reading keeps kurvo from blocking on a full terminal.
    ReadUntil(50, [](const std::string&) { return false; });
  }
  return -1;
}

}  // namespace kurvo_tests
