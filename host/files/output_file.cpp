#include "host/files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace host {
namespace {

bool Fail(std::string* error, int savedErrno) {
  *error = std::strerror(savedErrno != 0 ? savedErrno : EIO);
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

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// A new file next to path that no one else has: .kurvo-PID-N.tmp in the
// same folder (a rename cannot cross file systems), with the first N whose
// name is free. It gets the permissions of the file it replaces, or those of
// any new file.
int CreateTemporaryNextTo(const std::string& path, const struct stat* replaced,
                          std::string* temporaryPath) {
  const std::string folder = FolderOf(path);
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

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Whether the regular file open at fd (size bytes) holds exactly `data`.
bool HoldsExactly(int fd, off_t size, const char* data, std::size_t dataSize) {
  if (size < 0 || static_cast<std::size_t>(size) != dataSize) return false;
  char chunk[16384];
  for (std::size_t at = 0; at < dataSize;) {
    const ssize_t n =
        ::pread(fd, chunk, std::min(sizeof chunk, dataSize - at), static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || std::memcmp(chunk, data + at, static_cast<std::size_t>(n)) != 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::OpenStream(int fd, std::string* error) {
  if (fd < 0) return Fail(error, errno);
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int openErrno = errno;
    ::close(fd);
    return Fail(error, openErrno);
  }
  return true;
}

bool OutputFile::Open(const std::string& path, std::string* error) {
  Discard();
  if (path == "-") {
    // A stream of its own on standard output, closed again at the commit.
    path_ = path;
    return OpenStream(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0), error);
  }
  path_ = ResolveLink(path);
  struct stat info;
  const bool exists = !path_.empty() && ::stat(path_.c_str(), &info) == 0;
  if (path_.empty() || (exists && !S_ISREG(info.st_mode))) {
    // A device, a pipe, a folder (which then refuses), or a link to a file
    // yet to be made: written as it stands.
    path_ = path;
    return OpenStream(::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666), error);
  }
  // The temporary file is made at the commit; a folder that could not take
  // it is refused now, before anything is written.
  const std::string folder = FolderOf(path_);
  const char* folderName = folder.empty() ? "." : folder.c_str();
  struct stat folderInfo;
  if (::stat(folderName, &folderInfo) != 0) return Fail(error, errno);
  if (!S_ISDIR(folderInfo.st_mode)) return Fail(error, ENOTDIR);
  if (::access(folderName, W_OK | X_OK) != 0) return Fail(error, errno);
  file_ = ::open_memstream(&memory_, &memorySize_);
  if (file_ == nullptr) return Fail(error, errno);
  inMemory_ = true;
  return true;
}

bool OutputFile::Commit(std::string* error) {
  if (inMemory_) return CommitInMemory(error);
  std::FILE* file = file_;
  file_ = nullptr;
  errno = 0;
  const bool flushed = std::fflush(file) == 0 && std::ferror(file) == 0;
  const int flushErrno = errno;
  const bool closed = std::fclose(file) == 0;
  const int closeErrno = errno;
  if (!flushed || !closed)
    return Fail(error, !flushed && flushErrno != 0 ? flushErrno : closeErrno);
  return true;
}

bool OutputFile::CommitInMemory(std::string* error) {
  std::FILE* file = file_;
  file_ = nullptr;
  errno = 0;
  const bool gathered = std::ferror(file) == 0;
  const int gatherErrno = errno;
  // Closing sets memory_ and memorySize_ to the whole of what was written.
  if (std::fclose(file) != 0 || !gathered) {
    const int closeErrno = errno;
    Discard();
    return Fail(error, gathered ? closeErrno : gatherErrno);
  }

  struct stat info;
  const bool exists = ::stat(path_.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  if (exists) {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      const bool same =
          HoldsExactly(fd, info.st_size, memory_, memorySize_) && ::futimens(fd, nullptr) == 0;
      ::close(fd);
      if (same) {
        Discard();
        return true;
      }
    }
  }

  std::string temporaryPath;
  const int fd = CreateTemporaryNextTo(path_, exists ? &info : nullptr, &temporaryPath);
  if (fd < 0) {
    const int createErrno = errno;
    Discard();
    return Fail(error, createErrno);
  }
  const bool written = WriteAll(fd, memory_, memorySize_);
  const int writeErrno = errno;
  const bool closed = ::close(fd) == 0;
  const int closeErrno = errno;
  Discard();
  if (!written || !closed) {
    ::unlink(temporaryPath.c_str());
    return Fail(error, !written ? writeErrno : closeErrno);
  }
  if (::rename(temporaryPath.c_str(), path_.c_str()) != 0) {
    const int renameErrno = errno;
    ::unlink(temporaryPath.c_str());
    return Fail(error, renameErrno);
  }
  return true;
}

void OutputFile::Discard() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  std::free(memory_);
  memory_ = nullptr;
  memorySize_ = 0;
  inMemory_ = false;
}

}  // namespace host
