/*
 * Takes a terminal over into raw mode and the alternate screen, and undoes that later. Enter fills
 * one file-wide record, installs the signal and exit handlers, and only then switches the
 * terminal; the object it returns holds just the two descriptors. Restore, the exit handler and
 * the ending signals all meet in GiveBack, which does its work once per Enter. Resizes take
 * another path: the SIGWINCH handler puts a byte in a pipe, whose read end a caller can wait on
 * and TakeResize drains.
 */
#include "host/terminal/terminal_mode.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace host {
namespace {

// What the handlers need, set before they are installed. Only
// async-signal-safe calls touch it from a handler.
struct SavedTerminal {
  volatile sig_atomic_t active = 0;
  int inFd = -1;
  int outFd = -1;
  termios original{};
  int heldErrorFd = -1;   // where standard error goes meanwhile
  int savedErrorFd = -1;  // the real standard error
  int resizePipe[2] = {-1, -1};
  struct sigaction previous[9];
};

SavedTerminal saved;
bool exitHandlerInstalled = false;

// Alternate screen, no wrapping at the right edge, cursor hidden, colours reset, screen cleared,
// cursor home. kLeaveSequence undoes the first three in reverse order, so a mode added here needs
// its counterpart there.
constexpr char kEnterSequence[] = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[0m\x1b[2J\x1b[H";
constexpr char kLeaveSequence[] = "\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l";

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                  SIGBUS, SIGFPE,  SIGILL, SIGABRT};
constexpr std::size_t kEndingSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];
static_assert(kEndingSignalCount == sizeof saved.previous / sizeof saved.previous[0]);

void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = ::write(fd, data, size);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
}

// Async-signal-safe: write, tcsetattr, dup2, lseek, read, close.
void GiveBack(int tcsetattrWhen) {
  if (!saved.active) return;
  // Cleared before the work, so a signal arriving halfway finds nothing to do instead of giving
  // back twice.
  saved.active = 0;
  WriteAll(saved.outFd, kLeaveSequence, sizeof kLeaveSequence - 1);
  ::tcsetattr(saved.inFd, tcsetattrWhen, &saved.original);
  if (saved.savedErrorFd >= 0) {
    ::dup2(saved.savedErrorFd, STDERR_FILENO);
    ::close(saved.savedErrorFd);
    saved.savedErrorFd = -1;
    // Descriptor 2 and heldErrorFd shared one file offset, which stands at the end of what was
    // written; without the rewind nothing would be read back.
    if (::lseek(saved.heldErrorFd, 0, SEEK_SET) == 0) {
      char buffer[4096];
      ssize_t got;
      while ((got = ::read(saved.heldErrorFd, buffer, sizeof buffer)) > 0) {
        WriteAll(STDERR_FILENO, buffer, static_cast<std::size_t>(got));
      }
    }
    ::close(saved.heldErrorFd);
    saved.heldErrorFd = -1;
  }
}

void RestoreSignals() {
  for (std::size_t i = 0; i < kEndingSignalCount; ++i) {
    ::sigaction(kEndingSignals[i], &saved.previous[i], nullptr);
  }
  ::signal(SIGWINCH, SIG_DFL);
}

void OnEndingSignal(int signal) {
  const int savedErrno = errno;
  GiveBack(TCSANOW);
  // SA_RESETHAND put the default action back: the signal now ends the
  // process as it would have without us.
  ::raise(signal);
  errno = savedErrno;
}

void OnResize(int) {
  const int savedErrno = errno;
  const char byte = 1;
  // The write end does not block: with the pipe full the byte is lost, but the read end is
  // readable already, so the resize is still seen.
  if (saved.resizePipe[1] >= 0) (void)!::write(saved.resizePipe[1], &byte, 1);
  errno = savedErrno;
}

void OnExit() { GiveBack(TCSADRAIN); }

void ClosePipe() {
  for (int& fd : saved.resizePipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

// A file that takes standard error while the screen is ours, not named in
// any folder.
int MakeHoldingFile() {
  int fd = ::memfd_create("kurvo-stderr", MFD_CLOEXEC);
  if (fd >= 0) return fd;
  char name[] = "/tmp/kurvo-stderr-XXXXXX";
  fd = ::mkostemp(name, O_CLOEXEC);
  if (fd >= 0) ::unlink(name);
  return fd;
}

}  // namespace

std::unique_ptr<TerminalMode> TerminalMode::Enter(int inFd, int outFd, std::string* error) {
  if (saved.active) {
    *error = "the terminal is in use already";
    return nullptr;
  }
  if (!::isatty(inFd) || !::isatty(outFd)) {
    *error = "standard input and output are not both a terminal";
    return nullptr;
  }
  termios original;
  if (::tcgetattr(inFd, &original) != 0) {
    *error = std::string("cannot read the terminal settings: ") + std::strerror(errno);
    return nullptr;
  }
  if (::pipe2(saved.resizePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return nullptr;
  }
  saved.inFd = inFd;
  saved.outFd = outFd;
  saved.original = original;

  // Error output written while the screen is drawn would be lost with the
  // alternate screen; it waits in a file and comes out at the end.
  if (::isatty(STDERR_FILENO)) {
    const int held = MakeHoldingFile();
    // At least 3, so the copy cannot take the place of a closed standard input or output.
    const int real = held >= 0 ? ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3) : -1;
    if (held >= 0 && real >= 0 && ::dup2(held, STDERR_FILENO) >= 0) {
      saved.heldErrorFd = held;
      saved.savedErrorFd = real;
    } else {
      if (held >= 0) ::close(held);
      if (real >= 0) ::close(real);
    }
  }

  struct sigaction ending {};
  ending.sa_handler = OnEndingSignal;
  sigemptyset(&ending.sa_mask);
  // Without SA_NODEFER the signal would stay blocked inside its handler, and the raise there would
  // take effect only once the handler returned.
  ending.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (std::size_t i = 0; i < kEndingSignalCount; ++i) {
    ::sigaction(kEndingSignals[i], &ending, &saved.previous[i]);
  }
  struct sigaction resize {};
  resize.sa_handler = OnResize;
  sigemptyset(&resize.sa_mask);
  resize.sa_flags = SA_RESTART;
  ::sigaction(SIGWINCH, &resize, nullptr);
  // A function given to atexit cannot be taken back, so a second Enter must not add another; with
  // no terminal taken, GiveBack returns at once.
  if (!exitHandlerInstalled) {
    std::atexit(OnExit);
    exitHandlerInstalled = true;
  }

  termios raw = original;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // With ISIG off, Ctrl-C comes in as byte 3 instead of raising SIGINT; with ICRNL off, above,
  // Enter stays a CR.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // Set before tcsetattr, so a signal right after the switch still restores the settings, and the
  // failure path below gets past the check in GiveBack.
  saved.active = 1;
  if (::tcsetattr(inFd, TCSANOW, &raw) != 0) {
    *error = std::string("cannot set the terminal to raw mode: ") + std::strerror(errno);
    GiveBack(TCSANOW);
    RestoreSignals();
    ClosePipe();
    return nullptr;
  }
  WriteAll(outFd, kEnterSequence, sizeof kEnterSequence - 1);
  return std::unique_ptr<TerminalMode>(new TerminalMode(inFd, outFd));
}

TerminalMode::~TerminalMode() { Restore(); }

void TerminalMode::Restore() {
  if (!saved.active) return;
  GiveBack(TCSADRAIN);
  // The handlers go before the pipe: OnResize must not write to a descriptor number that was
  // closed and may be in use again.
  RestoreSignals();
  ClosePipe();
}

int TerminalMode::resizeFd() const { return saved.resizePipe[0]; }

bool TerminalMode::TakeResize() {
  bool resized = false;
  char buffer[64];
  // The pipe does not block, so the read fails once it is empty and the loop ends. Several resizes
  // become one: 70 waiting bytes are read as 64 and 6 and give a single true.
  while (saved.resizePipe[0] >= 0 && ::read(saved.resizePipe[0], buffer, sizeof buffer) > 0) {
    resized = true;
  }
  return resized;
}

void TerminalMode::Size(int* columns, int* rows) const {
  winsize size{};
  if (::ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    *columns = size.ws_col;
    *rows = size.ws_row;
  } else {
    *columns = 80;
    *rows = 24;
  }
}

void TerminalMode::PixelSize(int* width, int* height) const {
  winsize size{};
  const bool known = ::ioctl(outFd_, TIOCGWINSZ, &size) == 0;
  *width = known ? size.ws_xpixel : 0;
  *height = known ? size.ws_ypixel : 0;
}

void TerminalMode::Write(const std::string& text) const {
  WriteAll(outFd_, text.data(), text.size());
}

}  // namespace host
