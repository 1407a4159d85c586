/*
 * Runs the kurvo binary to its end and hands back its exit code and output. Both output streams go
 * to files and not pipes, so the child can't block on a full pipe while the parent only waits; the
 * files are read after waitpid returns. Argument and environment lists are built the same way, as
 * strings first and then pointers into them. When the spawn fails, the result keeps its defaults:
 * exit code -1 and empty texts.
 */
#include "tests/kurvo_process.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string_view>

#include "host/testing/temp_dir.h"

extern char** environ;

namespace kurvo_tests {

ProcessResult RunKurvoProcess(const std::vector<std::string>& args, const std::string& workDir,
                              const std::string& stdoutPath, const std::string& stdinPath) {
  ProcessResult result;
  host_testing::TempDir capture;
  std::string outPath = stdoutPath.empty() ? capture.File("out") : stdoutPath;
  std::string errPath = capture.File("err");

  std::vector<std::string> argvStrings = {KURVO_BINARY};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argvStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, stdinPath.empty() ? "/dev/null" : stdinPath.c_str(),
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  // Actions run in the order added, so relative stdoutPath and stdinPath are opened from the
  // caller's directory, before the child moves to workDir.
  posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  // No display to open a window on, so that a run meant to be headless
  // can never wait for a person.
  std::vector<std::string> envStrings = {"SDL_VIDEODRIVER=x11"};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view variable = *entry;
    if (variable.starts_with("DISPLAY=") || variable.starts_with("WAYLAND_DISPLAY=") ||
        variable.starts_with("SDL_VIDEODRIVER=")) {
      continue;
    }
    envStrings.emplace_back(variable);
  }
  // The pointers lead into envStrings, which must not grow from here on: a reallocation would
  // leave them dangling.
  std::vector<char*> env;
  for (std::string& variable : envStrings) env.push_back(variable.data());
  env.push_back(nullptr);

  pid_t pid = 0;
  int spawned = posix_spawn(&pid, KURVO_BINARY, &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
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
