#include "tikrfix/terminal_console.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "platform/dos.h"
#include "platform/exit.h"
#include "tikrfix/typed_keys.h"

namespace tikrfix {

namespace {

constexpr uint8_t kCtrlC = 0x03;
constexpr uint8_t kCtrlD = 0x04;

int inputFd = 0;
int outputFd = 1;
// Input read from the system but not taken yet.
uint8_t inputBuffer[4096];
std::size_t inputStart = 0;
std::size_t inputEnd = 0;
// Keys typed ahead while the answer key was read in raw mode, not taken
// yet: they come before anything in inputBuffer.
std::string typedKeys;
constexpr std::size_t kTypedKeysLimit = sizeof inputBuffer;

// The terminal's own settings while a key is read in raw mode, for the
// signal handler that puts them back if the program is ended meanwhile.
struct termios savedTerminal;
volatile std::sig_atomic_t terminalIsRaw = 0;
volatile std::sig_atomic_t breakTyped = 0;
constexpr int kCaughtSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr int kCaughtCount = sizeof kCaughtSignals / sizeof kCaughtSignals[0];
struct sigaction savedActions[kCaughtCount];
bool signalCaught[kCaughtCount] = {};
bool signalsCaught = false;

void OnSignal(int signalNumber) {
  if (signalNumber == SIGINT) {
    breakTyped = 1;
    return;
  }
  if (terminalIsRaw) ::tcsetattr(inputFd, TCSANOW, &savedTerminal);
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

void CatchSignals() {
  if (signalsCaught) return;
  signalsCaught = true;
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int signalNumber : kCaughtSignals) sigaddset(&action.sa_mask, signalNumber);
  // Without SA_RESTART a read that waits for the user returns at a signal,
  // so that a console break ends it.
  action.sa_flags = 0;
  for (int i = 0; i < kCaughtCount; ++i) {
    ::sigaction(kCaughtSignals[i], nullptr, &savedActions[i]);
    // A signal the program was started to ignore (nohup, a background job
    // of a shell without job control) stays ignored.
    signalCaught[i] = savedActions[i].sa_handler != SIG_IGN;
    if (signalCaught[i]) ::sigaction(kCaughtSignals[i], &action, nullptr);
  }
}

void ReleaseSignals() {
  if (!signalsCaught) return;
  for (int i = 0; i < kCaughtCount; ++i) {
    if (signalCaught[i]) ::sigaction(kCaughtSignals[i], &savedActions[i], nullptr);
  }
  signalsCaught = false;
}

[[noreturn]] void EndOfInput() { platform::ExitProgram(0); }

// Reads from the input, going on after a signal but not after a console
// break: the caller then ends the program, once the terminal is back.
ssize_t ReadInput(void* bytes, std::size_t size) {
  for (;;) {
    if (breakTyped) return -1;
    ssize_t n = ::read(inputFd, bytes, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// The next byte of input, or -1 at its end.
int NextInputByte() {
  if (inputStart == inputEnd) {
    ssize_t n = ReadInput(inputBuffer, sizeof inputBuffer);
    CheckConsoleBreak();
    if (n < 0) platform::ReportIoError(platform::run_time_error::kDiskReadError);
    if (n == 0) return -1;
    inputStart = 0;
    inputEnd = static_cast<std::size_t>(n);
  }
  return inputBuffer[inputStart++];
}

void AddTypedKeys(const uint8_t* keys, std::size_t count) {
  typedKeys.append(reinterpret_cast<const char*>(keys), count);
}

// Keys that came after the raw read but before the terminal was back in its
// own mode wait in it unechoed and unedited, and the next read would hand
// them over as one piece without a line end: they are typed keys too.
void TakeKeysLeftInRawMode() {
  int waiting = 0;
  while (typedKeys.size() < kTypedKeysLimit && ::ioctl(inputFd, FIONREAD, &waiting) == 0 &&
         waiting > 0) {
    uint8_t keys[kTypedKeysLimit];
    std::size_t room = kTypedKeysLimit - typedKeys.size();
    ssize_t n = ReadInput(keys, std::min(room, static_cast<std::size_t>(waiting)));
    if (n <= 0) return;
    AddTypedKeys(keys, static_cast<std::size_t>(n));
  }
}

// One key press in raw mode: a key that sends several bytes (an arrow key's
// escape sequence, a UTF-8 character) is one key; its first byte stands for
// it. Keys typed quickly after it are kept for later reads.
int ReadTerminalKey() {
  struct termios raw = savedTerminal;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  CatchSignals();
  terminalIsRaw = 1;
  ::tcsetattr(inputFd, TCSANOW, &raw);
  uint8_t keys[kTypedKeysLimit];
  ssize_t n = ReadInput(keys, sizeof keys);
  ::tcsetattr(inputFd, TCSANOW, &savedTerminal);
  terminalIsRaw = 0;
  CheckConsoleBreak();
  if (n < 0) platform::ReportIoError(platform::run_time_error::kDiskReadError);
  if (n == 0) return -1;
  std::size_t first = KeyLength(std::string_view(reinterpret_cast<const char*>(keys), n));
  AddTypedKeys(keys + first, static_cast<std::size_t>(n) - first);
  TakeKeysLeftInRawMode();
  return keys[0];
}

// What was begun goes out whole, even when a console break interrupts it
// (a terminal slow to take it, or paused by Ctrl-S until the Ctrl-C): the
// last count shown is then that of the last record changed.
void WriteBytes(const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(outputFd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) platform::ReportIoError(platform::run_time_error::kDiskWriteError);
    done += static_cast<std::size_t>(n);
  }
}

// Output not written yet. A scan that changes many records prints a count
// for each; writing them in batches keeps a large file's scan near read
// speed. The batch goes out before every read of input and at the end, and
// at once on a terminal, where the user watches the count.
std::string pendingOutput;
constexpr std::size_t kOutputBatch = 8192;
int outputIsTerminal = -1;

bool OutputIsTerminal() {
  if (outputIsTerminal < 0) outputIsTerminal = ::isatty(outputFd) ? 1 : 0;
  return outputIsTerminal == 1;
}

LineEditing EditingOf(const struct termios& settings) {
  LineEditing editing;
  editing.erase = settings.c_cc[VERASE];
  editing.kill = settings.c_cc[VKILL];
  editing.endOfFile = settings.c_cc[VEOF];
  editing.interrupt = settings.c_cc[VINTR];
  editing.quit = settings.c_cc[VQUIT];
  editing.suspend = settings.c_cc[VSUSP];
  editing.signals = (settings.c_lflag & ISIG) != 0;
  editing.echo = (settings.c_lflag & ECHO) != 0;
  return editing;
}

// The echo goes where the terminal would have put it: to the terminal.
void Echo(const std::string& echo) {
  if (echo.empty()) return;
  if (OutputIsTerminal()) {
    WriteText(echo);
    return;
  }
  // Standard output is elsewhere; the echo is only for the eye.
  std::size_t done = 0;
  while (done < echo.size()) {
    ssize_t n = ::write(inputFd, echo.data() + done, echo.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// Takes typed keys up to the end of a line, echoing and editing them as the
// terminal would have. True when a line end came; false when the keys ran
// out first, with the line so far in *line for the terminal to finish.
bool TakeTypedLine(std::string* line) {
  LineEditing editing = EditingOf(savedTerminal);
  for (;;) {
    std::string echo;
    LineKey outcome = LineKey::kTaken;
    std::size_t used = 0;
    while (used < typedKeys.size() && outcome == LineKey::kTaken) {
      outcome = TakeLineKey(static_cast<uint8_t>(typedKeys[used++]), editing, line, &echo);
    }
    typedKeys.erase(0, used);
    Echo(echo);
    switch (outcome) {
      case LineKey::kTaken:
        return false;
      case LineKey::kEnded:
        return true;
      case LineKey::kEndOfInput:
        EndOfInput();
      case LineKey::kInterrupt:
        platform::ExitProgram(255);  // as a console break
      case LineKey::kQuit:
        std::raise(SIGQUIT);
        break;
      case LineKey::kSuspend:
        std::raise(SIGTSTP);
        break;
    }
  }
}

}  // namespace

void StartConsole() {
  if (::isatty(inputFd)) CatchSignals();
}

void CheckConsoleBreak() {
  if (!breakTyped) return;
  breakTyped = 0;
  platform::ExitProgram(255);
}

void FlushConsole() {
  if (pendingOutput.empty()) return;
  std::string text;
  text.swap(pendingOutput);
  WriteBytes(text.data(), text.size());
}

void ClearScreen() {
  if (OutputIsTerminal()) WriteText("\x1b[H\x1b[2J");
}

void WriteText(std::string_view text) {
  pendingOutput.append(text);
  if (OutputIsTerminal() || pendingOutput.size() >= kOutputBatch) FlushConsole();
}

void WriteLineEnd() { WriteText("\r\n"); }

std::string ReadLine() {
  FlushConsole();
  std::string line;
  bool typed = !typedKeys.empty();
  if (!typed || !TakeTypedLine(&line)) {
    int c = NextInputByte();
    if (c < 0 && !typed) EndOfInput();
    while (c >= 0 && c != '\n') {
      if (line.size() < kLineLimit + 1) line.push_back(static_cast<char>(c));
      c = NextInputByte();
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  if (line.size() > kLineLimit) line.resize(kLineLimit);
  return line;
}

uint8_t ReadKey() {
  FlushConsole();
  int key;
  bool fromTerminal = true;
  if (!typedKeys.empty()) {
    key = static_cast<uint8_t>(typedKeys[0]);
    typedKeys.erase(0, KeyLength(typedKeys));
  } else if (inputStart == inputEnd && ::tcgetattr(inputFd, &savedTerminal) == 0) {
    key = ReadTerminalKey();
  } else {
    key = NextInputByte();
    fromTerminal = false;
  }
  if (fromTerminal) {
    CheckConsoleBreak();
    if (key == kCtrlC) platform::ExitProgram(255);
    // In raw mode the terminal does not make Ctrl-D the end of input.
    if (key == kCtrlD) EndOfInput();
  }
  if (key < 0) EndOfInput();
  return static_cast<uint8_t>(key);
}

void FinishConsole() {
  ReleaseSignals();
  if (OutputIsTerminal()) pendingOutput += "\r\n";
  // The program has ended: what cannot be written now is lost quietly.
  std::size_t done = 0;
  while (done < pendingOutput.size()) {
    ssize_t n = ::write(outputFd, pendingOutput.data() + done, pendingOutput.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  pendingOutput.clear();
}

void SetConsoleFiles(int input, int output) {
  ResetConsole();
  inputFd = input;
  outputFd = output;
}

void ResetConsole() {
  ReleaseSignals();
  inputStart = 0;
  inputEnd = 0;
  typedKeys.clear();
  breakTyped = 0;
  pendingOutput.clear();
  outputIsTerminal = -1;
}

}  // namespace tikrfix
