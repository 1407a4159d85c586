#include "shell/checksum_trailer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>

namespace kurvo {

namespace {

// A multiple of the 32-byte hash block, so full chunks go straight through the lanes without being
// copied to the pending buffer.
constexpr std::size_t kChunk = 1 << 16;

// An open descriptor that closes itself.
class File {
 public:
  File(const std::string& path, int flags) : fd_(::open(path.c_str(), flags | O_CLOEXEC)) {}
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor a second time.
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  int fd() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

// pread and pwrite may move fewer bytes than asked: repeat until every byte
// has gone, stopping at the end of the file or an error.
template <typename Byte, typename Transfer>
bool TransferAll(Transfer transfer, int fd, Byte* data, std::size_t size, off_t position) {
  while (size > 0) {
    const ssize_t n = transfer(fd, data, size, position);
    // A signal that interrupts the call before any byte moved is no failure; the same range is
    // tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
    position += n;
  }
  return true;
}

bool ReadAt(int fd, uint8_t* data, std::size_t size, off_t position) {
  return TransferAll(::pread, fd, data, size, position);
}

bool WriteAt(int fd, const uint8_t* data, std::size_t size, off_t position) {
  return TransferAll(::pwrite, fd, data, size, position);
}

// The size of a regular file, or -1.
off_t RegularFileSize(int fd) {
  // Pipes, devices and directories are turned away: the trailer is found by counting back from a
  // fixed size, with reads at given positions.
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return info.st_size;
}

// False has two meanings, told apart by readOk: true means the file is too short or has no magic,
// false means the last bytes could not be read.
bool HasTrailer(int fd, off_t size, uint8_t trailer[kChecksumTrailerSize], bool* readOk) {
  *readOk = true;
  if (size < static_cast<off_t>(kChecksumTrailerSize)) return false;
  if (!ReadAt(fd, trailer, kChecksumTrailerSize, size - static_cast<off_t>(kChecksumTrailerSize))) {
    *readOk = false;
    return false;
  }
  return std::memcmp(trailer + 8, kChecksumMagic, sizeof kChecksumMagic) == 0;
}

// Read, not mapped: a mapped file that shrinks or fails to read under us
// would end the program with a signal, where an unreadable file must let it
// run.
bool HashPrefix(int fd, off_t length, uint64_t* hash) {
  // Left uninitialised: every byte hashed is read into it first.
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[kChunk]);
  WordHash h;
  off_t position = 0;
  while (position < length) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<off_t>(static_cast<off_t>(kChunk), length - position));
    if (!ReadAt(fd, buffer.get(), n, position)) return false;
    h.Add(buffer.get(), n);
    position += static_cast<off_t>(n);
  }
  *hash = h.Finish();
  return true;
}

// The byte order is fixed so that a trailer written on one machine checks out on another. memcpy
// also allows for addresses that are not aligned to 8.
uint64_t LoadLittleEndian(const uint8_t* bytes) {
  uint64_t value = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&value, bytes, 8);
  } else {
    for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  }
  return value;
}

void StoreLittleEndian(uint64_t value, uint8_t* bytes) {
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Odd multipliers with well-spread bits (the golden ratio and the
// SplitMix64 finaliser's).
constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ull;
constexpr uint64_t kMixA = 0xBF58476D1CE4E5B9ull;
constexpr uint64_t kMixB = 0x94D049BB133111EBull;

// The count must be 1 to 63: with 0 the right shift would be by 64, which is undefined for a
// 64-bit value.
uint64_t RotateLeft(uint64_t value, int count) {
  return (value << count) | (value >> (64 - count));
}

// A lane's step: invertible in the lane and in the word, one
// multiplication a word.
uint64_t Round(uint64_t lane, uint64_t word) { return RotateLeft(lane ^ word, 31) * kGolden; }

// A lane's step over two words, one multiplication for both: invertible in
// the lane and in each word (the other fixed). Eight lanes of them keep
// eight multiplications under way at once.
uint64_t Step(uint64_t lane, const uint8_t* words) {
  return Round(lane, LoadLittleEndian(words)) + LoadLittleEndian(words + 8);
}

// Spreads every bit over the whole word (invertible).
uint64_t Avalanche(uint64_t value) {
  value ^= value >> 30;
  value *= kMixA;
  value ^= value >> 27;
  value *= kMixB;
  return value ^ (value >> 31);
}

}  // namespace

WordHash::WordHash() {
  for (int i = 0; i < kLanes; ++i) lanes_[i] = kGolden * static_cast<uint64_t>(2 * i + 1);
}

void WordHash::AddBlock(const uint8_t* block) {
  for (int i = 0; i < kLanes; ++i) lanes_[i] = Step(lanes_[i], block + 16 * i);
}

void WordHash::Add(const uint8_t* data, std::size_t size) {
  length_ += size;
  if (pendingSize_ > 0) {
    const std::size_t n = std::min(size, kBlock - pendingSize_);
    std::memcpy(pending_ + pendingSize_, data, n);
    pendingSize_ += n;
    data += n;
    size -= n;
    if (pendingSize_ < kBlock) return;
    AddBlock(pending_);
    pendingSize_ = 0;
  }
  // The lanes in registers for the bulk of the bytes.
  uint64_t a = lanes_[0], b = lanes_[1], c = lanes_[2], d = lanes_[3];
  uint64_t e = lanes_[4], f = lanes_[5], g = lanes_[6], h = lanes_[7];
  for (; size >= kBlock; data += kBlock, size -= kBlock) {
    a = Step(a, data);
    b = Step(b, data + 16);
    c = Step(c, data + 32);
    d = Step(d, data + 48);
    e = Step(e, data + 64);
    f = Step(f, data + 80);
    g = Step(g, data + 96);
    h = Step(h, data + 112);
  }
  lanes_[0] = a, lanes_[1] = b, lanes_[2] = c, lanes_[3] = d;
  lanes_[4] = e, lanes_[5] = f, lanes_[6] = g, lanes_[7] = h;
  if (size > 0) std::memcpy(pending_, data, size);
  pendingSize_ = size;
}

// Works on copies and leaves the state alone. The total length goes in first, then the four lanes
// in order, then the pending tail: 13 bytes are taken as one 8-byte word and 5 single bytes.
uint64_t WordHash::Finish() const {
  uint64_t hash = length_ * kGolden;
  for (uint64_t lane : lanes_) hash = RotateLeft(hash ^ Avalanche(lane), 27) * kMixB;
  std::size_t at = 0;
  for (; at + 8 <= pendingSize_; at += 8) hash = Round(hash, LoadLittleEndian(pending_ + at));
  for (; at < pendingSize_; ++at) hash = RotateLeft(hash ^ (pending_[at] * kGolden), 11) * kMixA;
  return Avalanche(hash);
}

uint64_t HashBytes(const uint8_t* data, std::size_t size) {
  WordHash hash;
  hash.Add(data, size);
  return hash.Finish();
}

ChecksumState VerifyChecksumTrailer(const std::string& path) {
  File file(path, O_RDONLY);
  if (!file.ok()) return ChecksumState::kUnreadable;
  // The size is taken once, and both the trailer's place and the hashed length follow from it.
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
  // Opened without O_CREAT, so a missing file is an error and is not created.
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
    // An old trailer is not part of the contents. Leaving it out makes a second run on unchanged
    // contents write the same trailer again instead of adding another.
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
  // The hash fills bytes 0 to 7 and the magic follows from byte 8, the layout that HasTrailer and
  // VerifyChecksumTrailer read back.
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
