#include "shell/checksum_trailer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/exit.h"
#include "shell/self_check.h"

namespace kurvo {
namespace {

namespace fs = std::filesystem;

class ChecksumTrailerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name are both in the directory name, so tests that run at once
    // in several processes don't share files.
    dir_ = fs::temp_directory_path() /
           ("kurvo_checksum_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const char* name) const { return (dir_ / name).string(); }

  static void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  static std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  // A stand-in for a linked executable: enough bytes for several read chunks.
  std::string StampedProgram(const char* name) {
    std::vector<uint8_t> bytes(200000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    std::string path = Path(name);
    WriteBytes(path, bytes);
    std::string error;
    EXPECT_TRUE(WriteChecksumTrailer(path, &error)) << error;
    return path;
  }

  fs::path dir_;
};

// A stamped file is intact; a change of any byte, the checksum's own
// included, is caught.
TEST_F(ChecksumTrailerTest, AnyChangedByteIsCaught) {
  const std::string original = StampedProgram("kurvo");
  EXPECT_EQ(VerifyChecksumTrailer(original), ChecksumState::kIntact);
  const std::vector<uint8_t> bytes = ReadBytes(original);
  ASSERT_EQ(bytes.size(), 200000 + kChecksumTrailerSize);

  for (std::size_t at : {std::size_t{0}, std::size_t{65536}, std::size_t{199999},
                         bytes.size() - kChecksumTrailerSize /* the checksum itself */}) {
    SCOPED_TRACE(at);
    std::vector<uint8_t> changed = bytes;
    changed[at] ^= 0x01;
    const std::string copy = Path("copy");
    WriteBytes(copy, changed);
    EXPECT_EQ(VerifyChecksumTrailer(copy), ChecksumState::kChanged);
  }
  EXPECT_EQ(VerifyChecksumTrailer(original), ChecksumState::kIntact);
}

TEST_F(ChecksumTrailerTest, StampingAgainReplacesTheTrailer) {
  const std::string path = StampedProgram("kurvo");
  const std::vector<uint8_t> once = ReadBytes(path);
  std::string error;
  ASSERT_TRUE(WriteChecksumTrailer(path, &error)) << error;
  // Byte equality shows that the old trailer is left out of the new hash and does not stay in the
  // file.
  EXPECT_EQ(ReadBytes(path), once);

  // After a change (an install step, say), stamping again makes it intact.
  std::vector<uint8_t> changed = once;
  changed[10] ^= 0xFF;
  WriteBytes(path, changed);
  ASSERT_EQ(VerifyChecksumTrailer(path), ChecksumState::kChanged);
  ASSERT_TRUE(WriteChecksumTrailer(path, &error)) << error;
  EXPECT_EQ(VerifyChecksumTrailer(path), ChecksumState::kIntact);
  // The old trailer is recognised although its hash no longer matches; keeping it would give
  // 200032 bytes instead of 200016.
  EXPECT_EQ(ReadBytes(path).size(), once.size());
}

// Unstamped, short and empty files have no trailer; a missing file, a folder
// and a file without read rights are unreadable; stamping a missing file
// fails, naming it.
TEST_F(ChecksumTrailerTest, NoTrailerAndUnreadableAreReported) {
  WriteBytes(Path("plain"), std::vector<uint8_t>(1000, 0x90));
  WriteBytes(Path("tiny"), {1, 2, 3});
  WriteBytes(Path("empty"), {});
  EXPECT_EQ(VerifyChecksumTrailer(Path("plain")), ChecksumState::kNoTrailer);
  EXPECT_EQ(VerifyChecksumTrailer(Path("tiny")), ChecksumState::kNoTrailer);
  EXPECT_EQ(VerifyChecksumTrailer(Path("empty")), ChecksumState::kNoTrailer);
  EXPECT_EQ(VerifyChecksumTrailer(Path("missing")), ChecksumState::kUnreadable);
  EXPECT_EQ(VerifyChecksumTrailer(dir_.string()), ChecksumState::kUnreadable);
  if (::geteuid() != 0) {  // root reads every file whatever its mode
    const std::string locked = StampedProgram("locked");
    fs::permissions(locked, fs::perms::none);
    EXPECT_EQ(VerifyChecksumTrailer(locked), ChecksumState::kUnreadable);
  }
  std::string error;
  EXPECT_FALSE(WriteChecksumTrailer(Path("missing"), &error));
  EXPECT_NE(error.find("missing"), std::string::npos);
}

TEST(WordHashTest, PiecesOfAnySizeHashAsTheWhole) {
  std::vector<uint8_t> bytes(1000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 + 7);
  for (std::size_t length : {0, 1, 7, 8, 31, 32, 33, 100, 127, 128, 129, 257, 1000}) {
    const uint64_t whole = HashBytes(bytes.data(), length);
    for (std::size_t piece : {1, 3, 8, 31, 32, 64, 127, 128, 999}) {
      SCOPED_TRACE(std::to_string(length) + " bytes in pieces of " + std::to_string(piece));
      WordHash hash;
      for (std::size_t at = 0; at < length; at += piece) {
        hash.Add(bytes.data() + at, std::min(piece, length - at));
      }
      EXPECT_EQ(hash.Finish(), whole);
    }
  }
}

TEST(WordHashTest, EveryChangedBitMovedWordOrLengthChangesTheHash) {
  // 269 bytes: two whole blocks of eight lanes of two words, a leftover word
  // and leftover bytes, so that every part of the hash is tried.
  std::vector<uint8_t> bytes(269, 0);
  const uint64_t zeros = HashBytes(bytes.data(), bytes.size());
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      std::vector<uint8_t> changed = bytes;
      changed[at] ^= static_cast<uint8_t>(1u << bit);
      EXPECT_NE(HashBytes(changed.data(), changed.size()), zeros) << at << " bit " << bit;
    }
  }
  // The same word in the other place of its lane's pair, in another lane,
  // in the next block, and more or fewer zero bytes.
  std::vector<uint8_t> words(256, 0);
  words[0] = 1;
  const uint64_t first = HashBytes(words.data(), words.size());
  for (std::size_t to : {8, 16, 128}) {
    std::vector<uint8_t> moved(256, 0);
    moved[to] = 1;
    EXPECT_NE(HashBytes(moved.data(), moved.size()), first) << to;
  }
  for (std::size_t length : {0, 1, 8, 128, 268}) {
    EXPECT_NE(HashBytes(bytes.data(), length), zeros) << length;
  }
}

TEST_F(ChecksumTrailerTest, SelfCheckEndsOnlyAChangedProgram) {
  const std::string intact = StampedProgram("kurvo");
  std::vector<uint8_t> bytes = ReadBytes(intact);
  bytes[1234] ^= 0x40;
  WriteBytes(Path("changed"), bytes);
  WriteBytes(Path("plain"), std::vector<uint8_t>(100, 0));

  struct Case {
    std::string path;
    bool ends;
  };
  const Case cases[] = {
      {intact, false},        {Path("changed"), true},
      {Path("plain"), false}, {Path("missing"), false},
      {dir_.string(), false}, {kOwnExecutable, false}};  // this test binary carries no trailer
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    bool ranOn = false;
    testing::internal::CaptureStderr();
    // RunProgram returns when the self-check exits as well as when the lambda runs to its end.
    // Both give kExit, so ranOn and the exit code tell them apart.
    const platform::MachineStop stop = platform::RunProgram([&] {
      RunSelfCheck(c.path.c_str());
      ranOn = true;
    });
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ranOn, !c.ends);
    EXPECT_EQ(stop.reason, platform::StopReason::kExit);
    EXPECT_EQ(stop.exitCode, c.ends ? kChangedProgramExitCode : 0);
    EXPECT_EQ(message.empty(), !c.ends);
    if (c.ends) {
      EXPECT_EQ(message,
                "kurvo: this program file has been changed since it was built; reinstall it.\n");
    }
  }
}

}  // namespace
}  // namespace kurvo
