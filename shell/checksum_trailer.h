// The checksum trailer that the build appends to the kurvo executable, so
// that the program can tell at start-up whether its file was changed.
//
// Layout: the file's original bytes, then 16 bytes of trailer: the FNV-1a
// 64-bit hash of every byte before the trailer (little-endian), then the
// 8-byte magic "KurvoSum". Shared by the program (which checks it) and
// tools/append_checksum (which writes it), so it depends on nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kurvo {

constexpr std::size_t kChecksumTrailerSize = 16;
constexpr char kChecksumMagic[8] = {'K', 'u', 'r', 'v', 'o', 'S', 'u', 'm'};

constexpr uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

// Continues an FNV-1a 64 hash over `size` bytes.
uint64_t Fnv1a64(uint64_t hash, const uint8_t* data, std::size_t size);

enum class ChecksumState {
  kIntact,      // the trailer's checksum matches the bytes before it
  kChanged,     // a trailer is there and does not match
  kNoTrailer,   // the file carries no trailer (a test binary, a stripped copy)
  kUnreadable,  // the file cannot be opened or read
};

ChecksumState VerifyChecksumTrailer(const std::string& path);

// Appends a trailer to the file, replacing one that is already there.
// Returns false with a message in *error when the file cannot be read or
// written.
bool WriteChecksumTrailer(const std::string& path, std::string* error);

}  // namespace kurvo
