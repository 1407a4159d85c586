/*
 * Starts programs without a shell and collects their exit status by polling. A Child owns one
 * process through pid_: Start sets it, and Wait or Kill puts it back to -1 once the process is
 * reaped, so a number the system may reuse is not signalled later. RunTool and StartXvfb build on
 * Child, one taking output from a temporary file, the other from a pipe.
 */
#include "tests/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string_view>
#include <thread>

#include "host/testing/temp_dir.h"
#include "tests/null_terminated.h"

extern char** environ;

namespace kurvo_tests {
namespace {

// Matches the whole name: PATH fits "PATH=/bin" but not "PATHS=/bin". The size test comes first
// because the character after the name is read.
bool NameIs(std::string_view variable, std::string_view name) {
  return variable.size() > name.size() && variable.substr(0, name.size()) == name &&
         variable[name.size()] == '=';
}

std::vector<std::string> Environment(const ChildSetup& setup) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view variable = *entry;
    bool dropped = false;
    for (const std::string& name : setup.unsetEnv) dropped = dropped || NameIs(variable, name);
    for (const std::string& set : setup.setEnv) {
      // "DISPLAY=:1" drops the inherited DISPLAY, so the child does not see two entries with that
      // name.
      dropped = dropped || NameIs(variable, set.substr(0, set.find('=')));
    }
    if (!dropped) env.emplace_back(variable);
  }
  env.insert(env.end(), setup.setEnv.begin(), setup.setEnv.end());
  return env;
}

}  // namespace

Child::~Child() { Kill(); }

bool Child::Start(const ChildSetup& setup) {
  std::vector<std::string> args = setup.args;
  std::vector<std::string> env = Environment(setup);
  // posix_spawnp wants arrays of char* ended by a null pointer; args and env are local copies that
  // must live until the call returns.
  std::vector<char*> argv = NullTerminated(args);
  std::vector<char*> envp = NullTerminated(env);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(
      &actions, 1, setup.stdoutPath.empty() ? "/dev/null" : setup.stdoutPath.c_str(),
      O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(
      &actions, 2, setup.stderrPath.empty() ? "/dev/null" : setup.stderrPath.c_str(),
      O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (setup.fd3 >= 0) posix_spawn_file_actions_adddup2(&actions, setup.fd3, 3);
  // Actions run in the order they were added, so relative output paths are opened from the test's
  // folder, before the move to workDir.
  if (!setup.workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, setup.workDir.c_str());
  // Its own process group, so that a kill reaches what it starts.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a group numbered as the child's own pid, which Kill relies on when it signals
  // -pid_.
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The result is an error number, with 0 for success; pid_ is left alone on failure.
  if (spawned != 0) return false;
  pid_ = pid;
  return true;
}

// Also gives -1 when there is no child. A timeout of 0 checks once without sleeping, which suits
// callers that poll.
int Child::Wait(int timeoutMilliseconds) {
  if (pid_ <= 0) return -1;
  const auto end =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      pid_ = -1;
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      return -2;
    }
    if (done < 0 && errno != EINTR) {
      pid_ = -1;
      return -2;
    }
    if (std::chrono::steady_clock::now() >= end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Does nothing without a child; otherwise blocks until the child is reaped, so no zombie stays
// behind. An interrupted waitpid is tried again.
void Child::Kill() {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

std::optional<std::string> RunTool(const std::vector<std::string>& args,
                                   const std::vector<std::string>& setEnv,
                                   int timeoutMilliseconds) {
  host_testing::TempDir capture;
  ChildSetup setup;
  setup.args = args;
  setup.setEnv = setEnv;
  setup.stdoutPath = capture.File("out");
  // Declared after capture, so it is destroyed first: a tool that overran its time is killed
  // before its output folder goes.
  Child child;
  if (!child.Start(setup)) return std::nullopt;
  if (child.Wait(timeoutMilliseconds) != 0) return std::nullopt;
  return host_testing::ReadFile(setup.stdoutPath);
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string_view rest = path;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    std::string folder(rest.substr(0, colon));
    // "/usr/bin:/bin" gives "/usr/bin" and leaves "/bin"; with no colon left, rest becomes empty
    // and the loop ends after this folder.
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (folder.empty()) continue;
    std::string path(folder);
    path.append("/").append(program);
    if (::access(path.c_str(), X_OK) == 0) return true;
  }
  return false;
}

bool WaitUntil(int timeoutMilliseconds, const std::function<bool()>& condition) {
  const auto end =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  for (;;) {
    // Tested before the clock, so the condition is tried at least once, even with a timeout of 0.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool StartXvfb(Child* xvfb, std::string* display) {
  int fds[2];
  // Close-on-exec keeps the original pipe ends out of the server, which gets just the copy made as
  // descriptor 3. With the parent's write end closed after the start, a server that dies gives end
  // of file instead of a wait for the timeout.
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  ChildSetup setup;
  // -noreset: the server goes on as it is when its last client leaves;
  // -br: a black root window.
  setup.args = {"Xvfb",         "-displayfd", "3",        "-screen",   "0",
                "1280x1024x24", "-br",        "-noreset", "-nolisten", "tcp"};
  setup.fd3 = fds[1];
  const bool started = xvfb->Start(setup);
  ::close(fds[1]);
  // The server names its display once it is ready for clients.
  std::string number;
  pollfd ready = {fds[0], POLLIN, 0};
  char c;
  // The 15 seconds apply to each byte, not to the whole number. "7" and a newline give the display
  // ":7".
  while (started && ::poll(&ready, 1, 15000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') {
    number += c;
  }
  ::close(fds[0]);
  // A server that was started but named no display stays with *xvfb, whose destructor kills it.
  if (number.empty()) return false;
  *display = ":" + number;
  return true;
}

}  // namespace kurvo_tests
