/*
 * Starts the kurvo executable as a child, waits for it to end and gives back its exit code and
 * what it wrote. One function forks and prepares descriptors, folder and user itself before
 * execve; the other leaves files and folder to posix_spawn. Both build their environment on the
 * same display-free copy of the test's own. Captured output goes to files in a temporary folder
 * instead of pipes, so kurvo cannot block on a reader, and these files are read back only after
 * the wait.
 */
#include "tests/kurvo_process.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string_view>

#include "host/testing/temp_dir.h"
#include "tests/null_terminated.h"

extern char** environ;

namespace kurvo_tests {
namespace {

// The test's environment without a display to open a window on, so that
// a run meant to be headless can never wait for a person.
std::vector<std::string> HeadlessEnvironment() {
  // The test's own value is dropped in the loop, so this name appears just once.
  std::vector<std::string> envStrings = {"SDL_VIDEODRIVER=x11"};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view variable = *entry;
    // The '=' belongs to the prefix, so a variable such as DISPLAY_NAME=a is kept.
    if (variable.starts_with("DISPLAY=") || variable.starts_with("WAYLAND_DISPLAY=") ||
        variable.starts_with("SDL_VIDEODRIVER=")) {
      continue;
    }
    envStrings.emplace_back(variable);
  }
  return envStrings;
}

}  // namespace

ProcessResult LaunchKurvo(const KurvoLaunch& launch) {
  ProcessResult result;
  host_testing::TempDir capture;
  const std::string outPath = capture.File("out");
  const std::string errPath = capture.File("err");
  std::vector<std::string> argvStrings = {launch.binary.empty() ? KURVO_BINARY : launch.binary};
  argvStrings.insert(argvStrings.end(), launch.args.begin(), launch.args.end());
  // The pointers lead into argvStrings, which must not change from here on. Both arrays are built
  // before the fork, so the child has only system calls left to make.
  std::vector<char*> argv = NullTerminated(argvStrings);
  std::vector<std::string> envStrings;
  // The launch's own variables in place of the test's of the same names.
  for (const std::string& variable : HeadlessEnvironment()) {
    // The name keeps its '=': HOME=/root gives "HOME=", which HOMEDIR=/x in the launch does not
    // replace.
    const std::string name = variable.substr(0, variable.find('=') + 1);
    bool replaced = false;
    for (const std::string& own : launch.env) replaced = replaced || own.starts_with(name);
    if (!replaced) envStrings.push_back(variable);
  }
  // Added after the filtering, so a launch can bring back a DISPLAY of its own.
  envStrings.insert(envStrings.end(), launch.env.begin(), launch.env.end());
  std::vector<char*> env = NullTerminated(envStrings);

  const pid_t pid = ::fork();
  if (pid < 0) return result;
  if (pid == 0) {
    // The test's descriptors first out of the way, then into place.
    int given[3];
    // F_DUPFD picks a free number from 10 up, out of reach of the dup2 calls onto 0 to 2. Without
    // the copies, a launch that swaps 0 and 1 would overwrite one before it was used.
    for (int i = 0; i < 3; ++i) {
      given[i] = launch.descriptors[i] >= 0 ? ::fcntl(launch.descriptors[i], F_DUPFD, 10) : -1;
    }
    const char* captured[3] = {"/dev/null", outPath.c_str(), errPath.c_str()};
    for (int i = 0; i < 3; ++i) {
      if (launch.descriptors[i] == KurvoLaunch::kCaptured) {
        const int fd = ::open(captured[i], i == 0 ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, i);
        // If 0 to 2 were not all open, open can return i itself; closing it then would undo the
        // redirection.
        if (fd != i) ::close(fd);
      } else if (launch.descriptors[i] == KurvoLaunch::kClosed) {
        ::close(i);
      } else {
        ::dup2(given[i], i);
      }
    }
    // F_DUPFD copies stay open across execve, so kurvo would inherit them.
    for (int fd : given) {
      if (fd >= 0) ::close(fd);
    }
    // This comes before execve, so a relative binary path is looked up from workDir. _exit skips
    // the exit handlers and buffers copied from the test.
    if (!launch.workDir.empty() && ::chdir(launch.workDir.c_str()) != 0) ::_exit(126);
    // Groups and group id go first, because after setuid the process may no longer change them.
    // The uid serves as the group id too.
    if (launch.uid >= 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(launch.uid)) != 0 ||
         ::setuid(static_cast<uid_t>(launch.uid)) != 0)) {
      ::_exit(125);
    }
    ::execve(argv[0], argv.data(), env.data());
    ::_exit(127);
  }
  int status = 0;
  // A signal that interrupts the wait is no end of the child, so wait again.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  // Only a captured stream has a file to read.
  if (launch.descriptors[1] == KurvoLaunch::kCaptured) result.out = host_testing::ReadFile(outPath);
  if (launch.descriptors[2] == KurvoLaunch::kCaptured) result.err = host_testing::ReadFile(errPath);
  return result;
}

ProcessResult RunKurvoProcess(const std::vector<std::string>& args, const std::string& workDir,
                              const std::string& stdoutPath, const std::string& stdinPath) {
  ProcessResult result;
  host_testing::TempDir capture;
  std::string outPath = stdoutPath.empty() ? capture.File("out") : stdoutPath;
  std::string errPath = capture.File("err");

  std::vector<std::string> argvStrings = {KURVO_BINARY};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv = NullTerminated(argvStrings);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the child in the order they are added here.
  posix_spawn_file_actions_addopen(&actions, 0, stdinPath.empty() ? "/dev/null" : stdinPath.c_str(),
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  // Added after the opens, so relative stdinPath and stdoutPath are resolved from the test's
  // folder, not from workDir.
  posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  std::vector<std::string> envStrings = HeadlessEnvironment();
  std::vector<char*> env = NullTerminated(envStrings);

  pid_t pid = 0;
  int spawned = posix_spawn(&pid, KURVO_BINARY, &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number. The result then keeps exitCode -1 and empty output.
  if (spawned != 0) return result;

  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (stdoutPath.empty()) result.out = host_testing::ReadFile(outPath);
  result.err = host_testing::ReadFile(errPath);
  return result;
}

}  // namespace kurvo_tests
