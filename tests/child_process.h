// Child processes for the interactive tests: kurvo itself, and the tools
// that stand in for a person (a virtual X server, xdotool, tmux), each
// started with no shell between.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kurvo_tests {

struct ChildSetup {
  std::vector<std::string> args;      // args[0] is looked up on PATH
  std::string workDir;                // empty: the test's own
  std::vector<std::string> setEnv;    // NAME=VALUE, replacing any NAME
  std::vector<std::string> unsetEnv;  // NAME
  std::string stdoutPath;             // empty: /dev/null
  std::string stderrPath;             // empty: /dev/null
  int fd3 = -1;                       // handed to the child as its descriptor 3
};

class Child {
 public:
  Child() = default;
  ~Child();  // kills a child still running
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool Start(const ChildSetup& setup);
  // The exit code; -1 when the child has not ended within the time (it
  // goes on running), -2 when a signal ended it.
  int Wait(int timeoutMilliseconds);
  // After Wait returned -2: the signal that ended the child.
  int endingSignal() const { return signal_; }
  void Kill();
  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int signal_ = 0;
};

// Runs a tool to its end (killed after the time) and returns its standard
// output, or nothing when it could not run or did not exit with 0.
std::optional<std::string> RunTool(const std::vector<std::string>& args,
                                   const std::vector<std::string>& setEnv = {},
                                   int timeoutMilliseconds = 10000);

// True when the program is found on PATH.
bool OnPath(const std::string& program);

// Starts a virtual X server (Xvfb) and waits until it takes clients; its
// display (":N") in *display.
bool StartXvfb(Child* xvfb, std::string* display);

// Polls condition every 50 ms until it holds or the time is up.
bool WaitUntil(int timeoutMilliseconds, const std::function<bool()>& condition);

}  // namespace kurvo_tests
