#include "host/files/output_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "host/files/held_signals.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/xattr.h>
#define KURVO_HAS_XATTR 1
#else
#define KURVO_HAS_XATTR 0
#endif

namespace host {
namespace {

bool Fail(std::string* error, int savedErrno) {
  *error = std::strerror(savedErrno != 0 ? savedErrno : EIO);
  return false;
}

// Permission as open(2) would judge it, by the effective user: root may
// write where the bits say no, as cp may then.
int AccessFlags() {
#ifdef __EMSCRIPTEN__
  return 0;
#else
  return AT_EACCESS;
#endif
}

// Writes all of it at the descriptor's own offset, as a shell redirection
// or a pipe takes bytes. A descriptor left non-blocking by whoever handed
// it over is waited on rather than given up.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready = {fd, POLLOUT, 0};
      if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return false;
      continue;
    }
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAllAt(int fd, const char* data, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

// A call the system may interrupt before it did anything, made again then.
template <typename Call>
int Uninterrupted(Call call) {
  int result;
  do {
    result = call();
  } while (result != 0 && errno == EINTR);
  return result;
}

// The close of a descriptor written to; an interrupted close has closed it
// all the same, with the bytes written.
bool CloseWritten(int fd) { return ::close(fd) == 0 || errno == EINTR; }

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

bool ReadWhole(int fd, off_t size, std::vector<char>* bytes) {
  bytes->resize(static_cast<std::size_t>(size));
  for (std::size_t at = 0; at < bytes->size();) {
    const ssize_t n = ::pread(fd, bytes->data() + at, bytes->size() - at, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

// Gives the new file every extended attribute of the old one (ACLs and
// security labels among them). False when one cannot be set, as on a file
// system without them while the old file has some.
bool CopyAttributes(int from, int to) {
#if KURVO_HAS_XATTR
  ssize_t listSize = ::flistxattr(from, nullptr, 0);
  if (listSize < 0) return errno == ENOTSUP;
  std::vector<char> names(static_cast<std::size_t>(listSize));
  listSize = ::flistxattr(from, names.data(), names.size());
  if (listSize < 0) return false;
  std::vector<char> value;
  for (std::size_t at = 0; at < static_cast<std::size_t>(listSize);) {
    const char* name = names.data() + at;
    at += std::strlen(name) + 1;
    ssize_t size = ::fgetxattr(from, name, nullptr, 0);
    if (size < 0) return false;
    value.resize(static_cast<std::size_t>(size));
    size = ::fgetxattr(from, name, value.data(), value.size());
    if (size < 0 || ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(size), 0) != 0) {
      return false;
    }
  }
  return true;
#else
  (void)from;
  (void)to;
  return true;
#endif
}

// A file is replaced whole: the new bytes under a temporary name in the
// same folder (a rename cannot cross file systems), renamed over the name.
// When the new file cannot be made the old one's equal (owner, group,
// mode, extended attributes) the file is written in place instead.
class Replacement {
 public:
  enum class Outcome { kDone, kFailed, kWriteInPlace };

  Replacement(int folder, const std::string& name) : folder_(folder), name_(name) {}

  // `old` is the file replaced, open for reading, with its status; null
  // for a new name.
  Outcome Write(const char* data, std::size_t size, int old, const struct stat* replaced,
                int* error) {
    HeldSignals held;
    const int fd = CreateTemporary(replaced != nullptr ? 0600 : 0666);
    if (fd < 0) {
      *error = errno;
      return Outcome::kFailed;
    }
    if (replaced != nullptr && !TakeOver(fd, old, *replaced)) {
      ::close(fd);
      Remove();
      return Outcome::kWriteInPlace;
    }
    if (!WriteAll(fd, data, size)) {
      *error = errno;
      ::close(fd);
      Remove();
      return Outcome::kFailed;
    }
    if (!CloseWritten(fd)) {
      *error = errno;
      Remove();
      return Outcome::kFailed;
    }
    if (Uninterrupted(
            [&] { return ::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()); }) != 0) {
      *error = errno;
      Remove();
      // A folder that keeps others' files (the sticky bit) lets the file
      // be written but not replaced.
      const bool refused = *error == EPERM || *error == EACCES || *error == EBUSY;
      return replaced != nullptr && refused ? Outcome::kWriteInPlace : Outcome::kFailed;
    }
    return Outcome::kDone;
  }

 private:
  // .kurvo-PID-N.tmp with the first N whose name is free.
  int CreateTemporary(mode_t mode) {
    for (int n = 1; n <= 100; ++n) {
      temporary_ = ".kurvo-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp";
      const int fd = ::openat(folder_, temporary_.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
      if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
  }

  // The owner and group first: a change of owner takes the set-user-ID
  // bits away again.
  static bool TakeOver(int fd, int old, const struct stat& replaced) {
    struct stat made;
    if (::fstat(fd, &made) != 0) return false;
    if ((made.st_uid != replaced.st_uid || made.st_gid != replaced.st_gid) &&
        ::fchown(fd, replaced.st_uid, replaced.st_gid) != 0) {
      return false;
    }
    return ::fchmod(fd, replaced.st_mode & 07777) == 0 && CopyAttributes(old, fd);
  }

  void Remove() { ::unlinkat(folder_, temporary_.c_str(), 0); }

  int folder_;
  const std::string& name_;
  std::string temporary_;
};

// The file itself rewritten, for every name it has: its space reserved
// first, so that a full disk refuses before a byte is changed, and its old
// bytes kept to be put back should a write still fail.
bool WriteInPlace(int folder, const std::string& name, const char* data, std::size_t size,
                  std::string* error) {
  HeldSignals held;
  int fd = ::openat(folder, name.c_str(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  const bool readable = fd >= 0;
  if (!readable) fd = ::openat(folder, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Fail(error, errno);
  struct stat info;
  std::vector<char> old;
  if (::fstat(fd, &info) != 0 || (readable && !ReadWhole(fd, info.st_size, &old))) {
    const int readErrno = errno;
    ::close(fd);
    return Fail(error, readErrno);
  }
#if !defined(__EMSCRIPTEN__)
  if (size > 0 && Uninterrupted([&] {
                    return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
                  }) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS) {
    const int reserveErrno = errno;
    ::close(fd);
    return Fail(error, reserveErrno);
  }
#endif
  const auto cutTo = [&](off_t length) {
    return Uninterrupted([&] { return ::ftruncate(fd, length); }) == 0;
  };
  const bool written = WriteAllAt(fd, data, size, 0) && (static_cast<off_t>(size) >= info.st_size ||
                                                         cutTo(static_cast<off_t>(size)));
  const int writeErrno = errno;
  if (!written) {
    const bool putBack =
        readable && WriteAllAt(fd, old.data(), old.size(), 0) && cutTo(info.st_size);
    ::close(fd);
    Fail(error, writeErrno);
    if (!putBack) *error += "; the file may hold part of the new bytes";
    return false;
  }
  if (!CloseWritten(fd)) return Fail(error, errno);
  return true;
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Open(const std::string& path, std::string* error) {
  Discard();
  int findErrno = 0;
  if (!FindOutputTarget(path, &target_, &findErrno)) return Fail(error, findErrno);
  switch (target_.kind) {
    case OutputTarget::Kind::kDescriptor:
      descriptor_ = ::fcntl(target_.descriptor, F_DUPFD_CLOEXEC, 0);
      if (descriptor_ < 0) return Fail(error, errno);
      break;
    case OutputTarget::Kind::kAsItStands:
      // As a shell's '>' opens it: a device as it is, a regular file that
      // /proc leads to emptied first.
      descriptor_ = ::openat(target_.folder, target_.name.c_str(),
                             O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
      if (descriptor_ < 0) return Fail(error, errno);
      break;
    case OutputTarget::Kind::kFile: {
      struct stat info;
      const bool exists =
          ::fstatat(target_.folder, target_.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
      // A file that stands there must be writable itself, whatever the
      // folder allows; a new one needs a folder that takes it.
      const int refused =
          exists ? ::faccessat(target_.folder, target_.name.c_str(), W_OK, AccessFlags())
                 : ::faccessat(target_.folder, ".", W_OK | X_OK, AccessFlags());
      if (refused != 0) return Fail(error, errno);
      break;
    }
  }
  file_ = ::open_memstream(&memory_, &memorySize_);
  if (file_ == nullptr) return Fail(error, errno);
  return true;
}

bool OutputFile::Commit(std::string* error) {
  std::FILE* file = file_;
  file_ = nullptr;
  errno = 0;
  const bool gathered = file != nullptr && std::ferror(file) == 0;
  const int gatherErrno = errno;
  // Closing sets memory_ and memorySize_ to the whole of what was written.
  if (file == nullptr || std::fclose(file) != 0 || !gathered) {
    const int closeErrno = errno;
    Discard();
    return Fail(error, gathered ? closeErrno : gatherErrno);
  }
  if (target_.kind == OutputTarget::Kind::kFile) {
    const bool committed = CommitFile(error);
    Discard();
    return committed;
  }
  const int fd = descriptor_;
  descriptor_ = -1;
  const bool written = WriteAll(fd, memory_, memorySize_);
  const int writeErrno = errno;
  const bool closed = CloseWritten(fd);
  const int closeErrno = errno;
  Discard();
  if (!written || !closed) return Fail(error, !written ? writeErrno : closeErrno);
  return true;
}

bool OutputFile::CommitFile(std::string* error) {
  const int folder = target_.folder;
  const std::string& name = target_.name;
  struct stat info;
  const bool exists = ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && !S_ISREG(info.st_mode)) return Fail(error, EEXIST);  // made meanwhile
  int old = -1;
  if (exists) {
    old = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (old >= 0 && HoldsExactly(old, info.st_size, memory_, memorySize_) &&
        ::futimens(old, nullptr) == 0) {
      ::close(old);
      return true;
    }
  }
  // Every name of a file with more than one sees the new bytes; a file
  // whose attributes cannot be read cannot be given them again.
  const bool replace = !exists || (info.st_nlink == 1 && old >= 0 &&
                                   ::faccessat(folder, ".", W_OK | X_OK, AccessFlags()) == 0);
  Replacement::Outcome outcome = Replacement::Outcome::kWriteInPlace;
  int replaceErrno = 0;
  if (replace) {
    Replacement replacement(folder, name);
    outcome = replacement.Write(memory_, memorySize_, old, exists ? &info : nullptr, &replaceErrno);
  }
  if (old >= 0) ::close(old);
  switch (outcome) {
    case Replacement::Outcome::kDone:
      return true;
    case Replacement::Outcome::kFailed:
      return Fail(error, replaceErrno);
    case Replacement::Outcome::kWriteInPlace:
      break;
  }
  return WriteInPlace(folder, name, memory_, memorySize_, error);
}

void OutputFile::Discard() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  std::free(memory_);
  memory_ = nullptr;
  memorySize_ = 0;
  target_ = OutputTarget();
}

}  // namespace host
