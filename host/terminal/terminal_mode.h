// The terminal taken over for the screen of the virtual PC: raw keys, the
// alternate screen, no cursor, and standard error held back while the
// screen is drawn (it comes out when the terminal is given back). The
// terminal is given back on every way out: Restore, the destructor, exit(),
// SIGINT/SIGTERM/SIGHUP/SIGQUIT (then the signal's own ending follows) and
// the crash signals SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT.
//
// One at a time: the signal handlers need the saved state at hand.
#pragma once

#include <memory>
#include <string>

namespace host {

class TerminalMode {
 public:
  // Takes over the terminal on inFd (keys) and outFd (screen). Returns
  // nullptr with the reason when either is no terminal.
  static std::unique_ptr<TerminalMode> Enter(int inFd, int outFd, std::string* error);
  ~TerminalMode();
  TerminalMode(const TerminalMode&) = delete;
  TerminalMode& operator=(const TerminalMode&) = delete;

  // Gives the terminal back and lets the held-back error output out.
  void Restore();

  int inFd() const { return inFd_; }
  int outFd() const { return outFd_; }
  // Readable when the terminal was resized; TakeResize empties it.
  int resizeFd() const;
  bool TakeResize();
  // The terminal's size now (80x24 when it does not say).
  void Size(int* columns, int* rows) const;
  // Its size in pixels, when it says (0 otherwise).
  void PixelSize(int* width, int* height) const;

  // Writes all of text to the screen.
  void Write(const std::string& text) const;

 private:
  TerminalMode(int inFd, int outFd) : inFd_(inFd), outFd_(outFd) {}

  int inFd_;
  int outFd_;
};

}  // namespace host
