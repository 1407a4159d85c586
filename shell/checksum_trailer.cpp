#include "shell/checksum_trailer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace kurvo {

namespace {

constexpr std::size_t kChunk = 1 << 16;

// An open descriptor that closes itself.
class File {
 public:
  File(const std::string& path, int flags) : fd_(::open(path.c_str(), flags | O_CLOEXEC)) {}
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  int fd() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

bool ReadAt(int fd, uint8_t* data, std::size_t size, off_t position) {
  while (size > 0) {
    const ssize_t n = ::pread(fd, data, size, position);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
    position += n;
  }
  return true;
}

bool WriteAt(int fd, const uint8_t* data, std::size_t size, off_t position) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, position);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
    position += n;
  }
  return true;
}

// The size of a regular file, or -1.
off_t RegularFileSize(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return info.st_size;
}

bool HasTrailer(int fd, off_t size, uint8_t trailer[kChecksumTrailerSize], bool* readOk) {
  *readOk = true;
  if (size < static_cast<off_t>(kChecksumTrailerSize)) return false;
  if (!ReadAt(fd, trailer, kChecksumTrailerSize, size - static_cast<off_t>(kChecksumTrailerSize))) {
    *readOk = false;
    return false;
  }
  return std::memcmp(trailer + 8, kChecksumMagic, sizeof kChecksumMagic) == 0;
}

bool HashPrefix(int fd, off_t length, uint64_t* hash) {
  std::vector<uint8_t> buffer(kChunk);
  uint64_t h = kFnvOffsetBasis;
  off_t position = 0;
  while (position < length) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<off_t>(static_cast<off_t>(kChunk), length - position));
    if (!ReadAt(fd, buffer.data(), n, position)) return false;
    h = Fnv1a64(h, buffer.data(), n);
    position += static_cast<off_t>(n);
  }
  *hash = h;
  return true;
}

uint64_t LoadLittleEndian(const uint8_t* bytes) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

void StoreLittleEndian(uint64_t value, uint8_t* bytes) {
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

uint64_t Fnv1a64(uint64_t hash, const uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= data[i];
    hash *= kFnvPrime;
  }
  return hash;
}

ChecksumState VerifyChecksumTrailer(const std::string& path) {
  File file(path, O_RDONLY);
  if (!file.ok()) return ChecksumState::kUnreadable;
  const off_t size = RegularFileSize(file.fd());
  if (size < 0) return ChecksumState::kUnreadable;

  uint8_t trailer[kChecksumTrailerSize];
  bool readOk = true;
  if (!HasTrailer(file.fd(), size, trailer, &readOk)) {
    return readOk ? ChecksumState::kNoTrailer : ChecksumState::kUnreadable;
  }
  uint64_t hash = 0;
  if (!HashPrefix(file.fd(), size - static_cast<off_t>(kChecksumTrailerSize), &hash)) {
    return ChecksumState::kUnreadable;
  }
  return hash == LoadLittleEndian(trailer) ? ChecksumState::kIntact : ChecksumState::kChanged;
}

bool WriteChecksumTrailer(const std::string& path, std::string* error) {
  File file(path, O_RDWR);
  if (!file.ok()) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  off_t size = RegularFileSize(file.fd());
  if (size < 0) {
    *error = path + ": not a regular file";
    return false;
  }
  uint8_t trailer[kChecksumTrailerSize];
  bool readOk = true;
  if (HasTrailer(file.fd(), size, trailer, &readOk)) {
    size -= static_cast<off_t>(kChecksumTrailerSize);
  } else if (!readOk) {
    *error = path + ": cannot be read";
    return false;
  }
  uint64_t hash = 0;
  if (!HashPrefix(file.fd(), size, &hash)) {
    *error = path + ": cannot be read";
    return false;
  }
  StoreLittleEndian(hash, trailer);
  std::memcpy(trailer + 8, kChecksumMagic, sizeof kChecksumMagic);
  // Overwrite an old trailer in place (same length) or append a new one.
  if (!WriteAt(file.fd(), trailer, kChecksumTrailerSize, size) ||
      ::ftruncate(file.fd(), size + static_cast<off_t>(kChecksumTrailerSize)) != 0) {
    *error = path + ": cannot be written: " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace kurvo
