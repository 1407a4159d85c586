// The checksum trailer that the build appends to the kurvo executable, so
// that the program can tell at start-up whether its file was changed.
//
// Layout: the file's original bytes, then 16 bytes of trailer: the word
// hash (below) of every byte before the trailer, little-endian, then the
// 8-byte magic "KurvoSm3". Shared by the program (which checks it) and
// tools/append_checksum (which writes it), so it depends on nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kurvo {

constexpr std::size_t kChecksumTrailerSize = 16;
constexpr char kChecksumMagic[8] = {'K', 'u', 'r', 'v', 'o', 'S', 'm', '3'};

// A 64-bit hash that takes the bytes sixteen at a time: the program reads
// its whole file at every start, so the hash must cost well under an
// instruction a byte. The bytes are little-endian 64-bit words dealt in
// pairs, in turn, to eight lanes (eight multiplications at once, one for
// each pair); each lane's step, and each step that joins the lanes, the
// leftover bytes and the length, can be undone, so two inputs of the same
// length that differ in one word always hash apart. Feed it in pieces of
// any size.
class WordHash {
 public:
  WordHash();
  void Add(const uint8_t* data, std::size_t size);
  uint64_t Finish() const;

 private:
  static constexpr int kLanes = 8;
  static constexpr std::size_t kBlock = 16 * kLanes;  // two words for each lane
  void AddBlock(const uint8_t* block);

  uint64_t lanes_[kLanes];
  uint8_t pending_[kBlock];
  std::size_t pendingSize_ = 0;
  uint64_t length_ = 0;
};

uint64_t HashBytes(const uint8_t* data, std::size_t size);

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
