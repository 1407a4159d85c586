// kurvo in a pseudo-terminal of the test's own: the test is the terminal.
// It sets the size (in cells and pixels) and TERM, reads every byte kurvo
// writes, answers kurvo's questions as a terminal would, and types keys.
// For what tmux cannot show: sixel images and the questions themselves.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace kurvo_tests {

struct PtySize {
  int columns = 80;
  int rows = 25;
  int pixelWidth = 0;  // 0: the terminal gives no pixel size
  int pixelHeight = 0;
};

class PtyTerminal {
 public:
  PtyTerminal() = default;
  ~PtyTerminal();  // kills kurvo if it still runs
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // Starts kurvo with the arguments in the folder, TERM set to `term`, and
  // env (NAME=VALUE) added; the error stream into errPath when one is
  // given, else the terminal.
  bool Start(const std::vector<std::string>& args, const std::string& workDir,
             const std::string& term, const PtySize& size, const std::vector<std::string>& env = {},
             const std::string& errPath = "");
  void Type(const std::string& bytes);
  // Reads until condition holds for what kurvo wrote so far, or the time is
  // up (false then).
  bool ReadUntil(int timeoutMilliseconds, const std::function<bool(const std::string&)>& condition);
  const std::string& output() const { return output_; }
  // kurvo's exit code once it ended (reading on to its end), -1 if not in
  // time.
  int Wait(int timeoutMilliseconds);

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  std::string output_;
};

}  // namespace kurvo_tests
