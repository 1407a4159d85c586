#include "host/files/output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

namespace host {
namespace {

// As many links as the system itself follows in one name.
constexpr int kMostLinks = 40;

void CloseIfOwned(int fd) {
  if (fd >= 0) ::close(fd);
}

bool IsDescriptorNumber(std::string_view name) {
  if (name.empty() || name.size() > 9) return false;
  for (char c : name) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Files in /proc are the system's views of processes: they cannot be
// replaced, and /proc/PID/fd/N opens whatever that descriptor has open.
bool OnProcFileSystem(int folder) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  struct statfs info;
  return ::fstatfs(folder, &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
#else
  (void)folder;
  return false;
#endif
}

// Whether the folder lists this process's own descriptors (/proc/self/fd,
// which /dev/fd leads to, or this thread's).
bool IsOwnDescriptorFolder(int folder) {
  struct stat here;
  if (::fstat(folder, &here) != 0) return false;
  for (const char* own : {"/proc/self/fd", "/proc/thread-self/fd"}) {
    struct stat info;
    if (::stat(own, &info) == 0 && info.st_dev == here.st_dev && info.st_ino == here.st_ino) {
      return true;
    }
  }
  return false;
}

// The text of the link `name` in folder; false with errno set.
bool ReadLink(int folder, const std::string& name, off_t size, std::string* text) {
  std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : PATH_MAX) + 1);
  const ssize_t n = ::readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
  if (n < 0) return false;
  if (static_cast<std::size_t>(n) == buffer.size()) {
    errno = ENAMETOOLONG;  // it grew meanwhile
    return false;
  }
  text->assign(buffer.data(), static_cast<std::size_t>(n));
  return true;
}

}  // namespace

OutputTarget::~OutputTarget() { CloseIfOwned(folder); }

OutputTarget::OutputTarget(OutputTarget&& other) noexcept
    : kind(other.kind),
      descriptor(other.descriptor),
      folder(std::exchange(other.folder, -1)),
      name(std::move(other.name)) {}

OutputTarget& OutputTarget::operator=(OutputTarget&& other) noexcept {
  if (this != &other) {
    CloseIfOwned(folder);
    kind = other.kind;
    descriptor = other.descriptor;
    folder = std::exchange(other.folder, -1);
    name = std::move(other.name);
  }
  return *this;
}

bool FindOutputTarget(const std::string& path, OutputTarget* target, int* error) {
  OutputTarget found;
  if (path == "-") {
    found.kind = OutputTarget::Kind::kDescriptor;
    found.descriptor = STDOUT_FILENO;
    *target = std::move(found);
    return true;
  }
  if (path.empty() || path.find('\0') != std::string::npos) {
    *error = ENOENT;
    return false;
  }
  std::string current = path;
  int base = AT_FDCWD;  // what a relative name is relative to: a link's folder
  for (int links = 0;;) {
    const std::size_t slash = current.rfind('/');
    const std::string folderName = slash == std::string::npos ? "."
                                   : slash == 0               ? "/"
                                                              : current.substr(0, slash);
    std::string name = slash == std::string::npos ? current : current.substr(slash + 1);
    // "folder/" names the folder itself, which is then refused as one.
    if (name.empty()) name = ".";
    const int folder = ::openat(base, folderName.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int openErrno = errno;
    if (base != AT_FDCWD) ::close(base);
    if (folder < 0) {
      *error = openErrno;
      return false;
    }
    if (OnProcFileSystem(folder)) {
      if (IsOwnDescriptorFolder(folder) && IsDescriptorNumber(name)) {
        ::close(folder);
        const int descriptor = std::stoi(name);
        if (::fcntl(descriptor, F_GETFD) < 0) {
          *error = EBADF;
          return false;
        }
        found.kind = OutputTarget::Kind::kDescriptor;
        found.descriptor = descriptor;
      } else {
        found.kind = OutputTarget::Kind::kAsItStands;
        found.folder = folder;
        found.name = name;
      }
      *target = std::move(found);
      return true;
    }
    struct stat info;
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) {
        *error = errno;
        ::close(folder);
        return false;
      }
      // Nothing there yet: a new file, also at the end of a dangling link.
      found.kind = OutputTarget::Kind::kFile;
    } else if (S_ISLNK(info.st_mode)) {
      if (++links > kMostLinks || !ReadLink(folder, name, info.st_size, &current)) {
        *error = links > kMostLinks ? ELOOP : errno;
        ::close(folder);
        return false;
      }
      if (current.empty()) {
        *error = ENOENT;
        ::close(folder);
        return false;
      }
      base = folder;
      continue;
    } else {
      found.kind =
          S_ISREG(info.st_mode) ? OutputTarget::Kind::kFile : OutputTarget::Kind::kAsItStands;
    }
    found.folder = folder;
    found.name = name;
    *target = std::move(found);
    return true;
  }
}

}  // namespace host
