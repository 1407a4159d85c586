#include "tikrfix/console.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/dos.h"
#include "platform/exit.h"

namespace tikrfix {

namespace {

constexpr uint8_t kCtrlC = 0x03;
constexpr uint8_t kCtrlD = 0x04;
constexpr uint8_t kEsc = 0x1B;

int inputFd = 0;
int outputFd = 1;
// Input read from the system but not taken yet.
uint8_t inputBuffer[4096];
std::size_t inputStart = 0;
std::size_t inputEnd = 0;

// The terminal's own settings while a key is read in raw mode, for the
// signal handler that puts them back if the program is ended meanwhile.
struct termios savedTerminal;
volatile std::sig_atomic_t terminalIsRaw = 0;
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP};
struct sigaction savedActions[2];

[[noreturn]] void EndOfInput() { platform::ExitProgram(0); }

// The next byte of input, or -1 at its end.
int NextInputByte() {
  if (inputStart == inputEnd) {
    ssize_t n;
    do {
      n = ::read(inputFd, inputBuffer, sizeof inputBuffer);
    } while (n < 0 && errno == EINTR);
    if (n < 0) platform::ReportIoError(platform::run_time_error::kDiskReadError);
    if (n == 0) return -1;
    inputStart = 0;
    inputEnd = static_cast<std::size_t>(n);
  }
  return inputBuffer[inputStart++];
}

void PutTerminalBack(int signalNumber) {
  if (terminalIsRaw) ::tcsetattr(inputFd, TCSANOW, &savedTerminal);
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

void CatchEndingSignals() {
  struct sigaction action = {};
  action.sa_handler = PutTerminalBack;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 2; ++i) ::sigaction(kEndingSignals[i], &action, &savedActions[i]);
}

void ReleaseEndingSignals() {
  for (int i = 0; i < 2; ++i) ::sigaction(kEndingSignals[i], &savedActions[i], nullptr);
}

// One key press in raw mode: a key that sends several bytes (an arrow key's
// escape sequence, a UTF-8 character) is one key; its first byte stands for
// it. Plain keys typed quickly together stay as input for later reads.
int ReadTerminalKey() {
  struct termios raw = savedTerminal;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  CatchEndingSignals();
  terminalIsRaw = 1;
  ::tcsetattr(inputFd, TCSANOW, &raw);
  uint8_t keys[16];
  ssize_t n;
  do {
    n = ::read(inputFd, keys, sizeof keys);
  } while (n < 0 && errno == EINTR);
  ::tcsetattr(inputFd, TCSANOW, &savedTerminal);
  terminalIsRaw = 0;
  ReleaseEndingSignals();
  if (n < 0) platform::ReportIoError(platform::run_time_error::kDiskReadError);
  if (n == 0) return -1;
  if (n > 1 && keys[0] != kEsc && keys[0] < 0x80) {
    inputStart = 0;
    inputEnd = 0;
    for (ssize_t i = 1; i < n; ++i) inputBuffer[inputEnd++] = keys[i];
  }
  return keys[0];
}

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

}  // namespace

void FlushConsole() {
  if (pendingOutput.empty()) return;
  std::string text;
  text.swap(pendingOutput);
  WriteBytes(text.data(), text.size());
}

void ClearScreen() {
  if (::isatty(outputFd)) WriteText("\x1b[H\x1b[2J");
}

void WriteText(std::string_view text) {
  if (outputIsTerminal < 0) outputIsTerminal = ::isatty(outputFd) ? 1 : 0;
  pendingOutput.append(text);
  if (outputIsTerminal == 1 || pendingOutput.size() >= kOutputBatch) FlushConsole();
}

void WriteLineEnd() { WriteText("\r\n"); }

std::string ReadLine() {
  FlushConsole();
  std::string line;
  int c = NextInputByte();
  if (c < 0) EndOfInput();
  while (c >= 0 && c != '\n') {
    if (line.size() < kLineLimit + 1) line.push_back(static_cast<char>(c));
    c = NextInputByte();
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kLineLimit) line.resize(kLineLimit);
  return line;
}

uint8_t ReadKey() {
  FlushConsole();
  int key;
  if (inputStart == inputEnd && ::tcgetattr(inputFd, &savedTerminal) == 0) {
    key = ReadTerminalKey();
    if (key == kCtrlC) platform::ExitProgram(255);
    // In raw mode the terminal does not make Ctrl-D the end of input.
    if (key == kCtrlD) EndOfInput();
  } else {
    key = NextInputByte();
  }
  if (key < 0) EndOfInput();
  return static_cast<uint8_t>(key);
}

void FinishConsole() {
  if (::isatty(outputFd)) pendingOutput += "\r\n";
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
  inputFd = input;
  outputFd = output;
  ResetConsole();
}

void ResetConsole() {
  inputStart = 0;
  inputEnd = 0;
  pendingOutput.clear();
  outputIsTerminal = -1;
}

}  // namespace tikrfix
