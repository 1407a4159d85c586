#include "host/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace host {
namespace {

bool Fail(std::string* error, int savedErrno) {
  *error = std::strerror(savedErrno);
  return false;
}

// The file a name finally stands for: a symbolic link is followed, so that
// the link stays and its target is replaced. Empty for a link that leads
// nowhere.
std::string ResolveLink(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return "";
  std::string target = resolved;
  std::free(resolved);
  return target;
}

// A new file next to path that no one else has: .kurvo-PID-N.tmp in the
// same folder (a rename cannot cross file systems), with the first N whose
// name is free. It gets the permissions of the file it replaces, or those of
// any new file.
int CreateTemporaryNextTo(const std::string& path, const struct stat* replaced,
                          std::string* temporaryPath) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  for (int n = 1; n <= 100; ++n) {
    *temporaryPath =
        folder + ".kurvo-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp";
    const int fd = ::open(temporaryPath->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (replaced != nullptr) ::fchmod(fd, replaced->st_mode & 0777);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Open(const std::string& path, std::string* error) {
  Discard();
  if (path == "-") {
    // A stream of its own on standard output, closed again at the commit.
    const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return Fail(error, errno);
    file_ = ::fdopen(fd, "wb");
    if (file_ == nullptr) {
      const int openErrno = errno;
      ::close(fd);
      return Fail(error, openErrno);
    }
    path_ = path;
    return true;
  }
  path_ = ResolveLink(path);
  struct stat info;
  const bool exists = !path_.empty() && ::stat(path_.c_str(), &info) == 0;
  int fd = -1;
  if (path_.empty() || (exists && !S_ISREG(info.st_mode))) {
    // A device, a pipe, a folder (which then refuses), or a link to a file
    // yet to be made: written as it stands.
    path_ = path;
    fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  } else {
    fd = CreateTemporaryNextTo(path_, exists ? &info : nullptr, &temporaryPath_);
  }
  if (fd < 0) {
    const int openErrno = errno;
    temporaryPath_.clear();
    return Fail(error, openErrno);
  }
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int openErrno = errno;
    ::close(fd);
    Discard();
    return Fail(error, openErrno);
  }
  return true;
}

bool OutputFile::Commit(std::string* error) {
  std::FILE* file = file_;
  file_ = nullptr;
  errno = 0;
  const bool flushed = std::fflush(file) == 0 && std::ferror(file) == 0;
  const int flushErrno = errno;
  const bool closed = std::fclose(file) == 0;
  const int closeErrno = errno;
  if (!flushed || !closed) {
    Discard();
    return Fail(error, !flushed && flushErrno != 0 ? flushErrno
                       : closeErrno != 0           ? closeErrno
                                                   : EIO);
  }
  if (!temporaryPath_.empty() && ::rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
    const int renameErrno = errno;
    Discard();
    return Fail(error, renameErrno);
  }
  temporaryPath_.clear();
  return true;
}

void OutputFile::Discard() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
  temporaryPath_.clear();
}

}  // namespace host
