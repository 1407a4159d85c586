/*
 * Calls body directly unless the effective user is root; then a forked child becomes nobody and
 * runs it. Only the exit status comes back, so what body changes in memory there is lost to the
 * caller.
 */
#include "host/testing/unprivileged.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace host_testing {

int RunUnprivileged(const std::string& folder, const std::function<int()>& body,
                    std::string* skip) {
  if (::geteuid() != 0) return body();
  struct passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) {
    *skip = "the test runs as root, and there is no user nobody to run it as";
    return -1;
  }
  constexpr int kCannotReach = 254;
  const pid_t pid = ::fork();
  if (pid < 0) {
    *skip = "cannot start a process";
    return -1;
  }
  if (pid == 0) {
    // Groups go first: after setuid the process may no longer change them.
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
        ::setuid(nobody->pw_uid) != 0) {
      ::_exit(kCannotReach);
    }
    // access goes by the real user id, which setuid called as root changes too.
    if (::access(folder.c_str(), X_OK) != 0) ::_exit(kCannotReach);
    ::_exit(body() & 0xFF);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  if (!WIFEXITED(status)) return 255;  // ended by a signal: a failure
  if (WEXITSTATUS(status) == kCannotReach) {
    *skip = "the user nobody cannot reach " + folder + " (a folder above it is closed to others)";
    return -1;
  }
  return WEXITSTATUS(status);
}

}  // namespace host_testing
