#include "tikrfix/tikrfix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/dos.h"
#include "platform/exit.h"
#include "platform/machine.h"
#include "tikrfix/block_reader.h"
#include "tikrfix/terminal_console.h"

namespace tikrfix {
namespace {

namespace fs = std::filesystem;
using platform::DosOperation;
namespace e = platform::run_time_error;

TEST(PrepareSymbolTest, PadsAndUpperCasesOnlyAToZ) {
  struct Case {
    std::string typed;
    std::string prepared;
  } cases[] = {
      {"", ""},          {"abc", "ABC   "},       {"$abc", "$ABC  "}, {"ABCDEF", "ABCDEF"},
      {"   ", "      "}, {"a\xe4z", "A\xe4Z   "}, {"{`}", "{`}   "},
  };
  for (const Case& c : cases) EXPECT_EQ(PrepareSymbol(c.typed), c.prepared) << c.typed;
}

// A record with symbol `symbol` (length byte 6) and other bytes that tell
// the records apart.
std::string MakeRecord(int index, const std::string& symbol) {
  std::string record(kRecordSize, '\0');
  for (int i = 0; i < kRecordSize; ++i) record[i] = static_cast<char>('0' + (index + i) % 40);
  record[kSymbolLengthOffset] = kSymbolSize;
  record.replace(kSymbolOffset, kSymbolSize, symbol);
  return record;
}

class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InstallMachine({});
    char pattern[] = "/tmp/tikrfix_scan.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    char outputName[] = "/tmp/tikrfix_out.XXXXXX";
    output_ = ::mkstemp(outputName);
    ASSERT_GE(output_, 0);
    ::unlink(outputName);
    ResetTikrfix();
    SetConsoleFiles(0, output_);
  }
  void TearDown() override {
    ResetTikrfix();
    SetConsoleFiles(0, 1);
    ::close(output_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string PathOf(const std::string& name) const { return (fs::path(dir_) / name).string(); }

  std::string Contents(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string ConsoleOutput() const {
    FlushConsole();
    std::string text;
    char buffer[4096];
    ssize_t n;
    for (off_t at = 0; (n = ::pread(output_, buffer, sizeof buffer, at)) > 0; at += n) {
      text.append(buffer, n);
    }
    return text;
  }

  // Ten records, ABC at 2, 5 and 9; returns the path.
  std::string MakePortfolio() const {
    std::string bytes;
    for (int i = 0; i < 10; ++i) {
      bytes += MakeRecord(i, i == 2 || i == 5 || i == 9 ? "ABC   " : "XYZ   ");
    }
    std::string path = PathOf("TEST.DAT");
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Opens the file as the main loop does, for ABC to DEF.
  void OpenForChange(const std::string& path) {
    fileName = path;
    oldSymbol = "ABC   ";
    newSymbol = "DEF   ";
    changeCount = 1;
    portfolioFile.Assign(path);
    portfolioFile.OpenExisting();
    ASSERT_EQ(platform::IoResult(), 0);
  }

  std::string dir_;
  int output_ = -1;
};

TEST_F(ScanTest, ChangesEveryMatchingRecordAndCounts) {
  std::string path = MakePortfolio();
  OpenForChange(path);
  ChangeSymbols();
  portfolioFile.Close();
  EXPECT_EQ(ConsoleOutput(), "1\r\n2\r\n3\r\n");
  EXPECT_EQ(changeCount, 4);
  std::string bytes = Contents(path);
  for (int i = 0; i < 10; ++i) {
    bool changed = i == 2 || i == 5 || i == 9;
    EXPECT_EQ(bytes.substr(i * kRecordSize, kRecordSize),
              MakeRecord(i, changed ? "DEF   " : "XYZ   "))
        << i;
  }
}

TEST_F(ScanTest, FailuresStopTheScanAndAreReportedNotCounted) {
  struct Case {
    const char* what;
    DosOperation operation;
    int code;
    int skip;
    std::string console;  // after the file name
    int changed;          // records changed, from the first match on
  } cases[] = {
      {"the second rewrite fails", DosOperation::kWrite, e::kDiskWriteError, 1,
       "1\r\n: record 5: Disk write error; the record is unchanged\r\n", 1},
      {"the first rewrite fails", DosOperation::kWrite, e::kDiskWriteError, 0,
       ": record 2: Disk write error; the record is unchanged\r\n", 0},
      {"the size check before the third rewrite fails", DosOperation::kSize, e::kDiskReadError, 3,
       "1\r\n2\r\n: record 9: Disk read error\r\n", 2},
      {"the read fails", DosOperation::kRead, e::kDiskReadError, 0,
       ": record 0: Disk read error\r\n", 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(::ftruncate(output_, 0), 0);
    ::lseek(output_, 0, SEEK_SET);
    std::string path = MakePortfolio();
    OpenForChange(path);
    platform::InjectDosFault(c.operation, c.code, c.skip, 1, path);
    ChangeSymbols();
    platform::ClearDosFaults();
    EXPECT_EQ(platform::IoResult(), 0) << c.what;
    portfolioFile.Close();

    std::string expected = c.console;
    for (std::size_t at = 0; (at = expected.find(": record", at)) != std::string::npos;
         at += path.size() + 1) {
      expected.insert(at, path);
    }
    EXPECT_EQ(ConsoleOutput(), expected) << c.what;
    const int matches[] = {2, 5, 9};
    std::string bytes = Contents(path);
    for (int m = 0; m < 3; ++m) {
      int i = matches[m];
      EXPECT_EQ(bytes.substr(i * kRecordSize, kRecordSize),
                MakeRecord(i, m < c.changed ? "DEF   " : "ABC   "))
          << c.what << " record " << i;
    }
  }
}

TEST_F(ScanTest, ScanCrossesBlocksAfterRewrites) {
  // Matches on both sides of a block boundary and at the very end.
  const int64_t records = kBlockRecords * 2 + 3;
  const int64_t matches[] = {0, kBlockRecords - 1, kBlockRecords, kBlockRecords + 1, records - 1};
  std::string bytes;
  for (int64_t i = 0; i < records; ++i) {
    bool match = std::find(std::begin(matches), std::end(matches), i) != std::end(matches);
    bytes += MakeRecord(static_cast<int>(i % 1000), match ? "ABC   " : "XYZ   ");
  }
  std::string path = PathOf("BIG.DAT");
  std::ofstream(path, std::ios::binary) << bytes << "ABC";
  OpenForChange(path);
  ChangeSymbols();
  portfolioFile.Close();
  EXPECT_EQ(ConsoleOutput(), "1\r\n2\r\n3\r\n4\r\n5\r\n");
  for (int64_t i : matches) bytes.replace(i * kRecordSize + kSymbolOffset, 3, "DEF");
  EXPECT_EQ(Contents(path), bytes + "ABC");
}

// A scan long enough to hand changed pages to the write-back changes every
// match.
TEST_F(ScanTest, LongScanChangesEveryMatch) {
  // Forty blocks (the changed pages go to the write-back every sixteen),
  // a match every 997 records, and some in the blocks where that happens.
  const int64_t records = kBlockRecords * 40 + 5;
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(records) * kRecordSize);
  int64_t matches = 0;
  for (int64_t i = 0; i < records; ++i) {
    const bool match = i % 997 == 0 || i == kBlockRecords * 16 || i == kBlockRecords * 32 - 1;
    matches += match;
    bytes += MakeRecord(static_cast<int>(i % 1000), match ? "ABC   " : "XYZ   ");
  }
  std::string path = PathOf("LONG.DAT");
  std::ofstream(path, std::ios::binary) << bytes;
  OpenForChange(path);
  EXPECT_TRUE(ChangeSymbols());
  portfolioFile.Flush();
  EXPECT_EQ(platform::IoResult(), 0);
  portfolioFile.Close();
  const std::string output = ConsoleOutput();
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), matches);
  EXPECT_NE(output.find("\r\n" + std::to_string(matches) + "\r\n"), std::string::npos);
  for (std::size_t at = kSymbolOffset; at < bytes.size(); at += kRecordSize) {
    if (bytes.compare(at, 3, "ABC") == 0) bytes.replace(at, 3, "DEF");
  }
  EXPECT_TRUE(Contents(path) == bytes) << "the file is not as the scan should leave it";
}

// A file cut short while it is scanned: the records read before the cut
// are not written back past its new end, and the scan stops with a message.
// This process leaves SIGIO as it is, so the scan gets no lease here (see
// TypedFile::TakeLease): the size checks alone must stop it.
TEST_F(ScanTest, AFileCutShortDuringTheScanIsNotGrownAgain) {
  const int64_t records = kBlockRecords * 3;
  std::string bytes;
  for (int64_t i = 0; i < records; ++i) bytes += MakeRecord(static_cast<int>(i % 1000), "ABC   ");
  std::string path = PathOf("CUT.DAT");
  std::ofstream(path, std::ios::binary) << bytes;
  const off_t cutTo = 100 * kRecordSize;

  // The counts go to a pipe that is full but for one byte, so the scan
  // waits in its first write of them, with records of its first block
  // still to change. The file is cut while it waits.
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  int capacity = ::fcntl(pipeEnds[1], F_GETPIPE_SZ);
  ASSERT_GT(capacity, 1);
  std::string filler(static_cast<std::size_t>(capacity - 1), '.');
  ASSERT_EQ(::write(pipeEnds[1], filler.data(), filler.size()), capacity - 1);
  std::string counts;
  bool cut = false;
  std::thread cutter([&] {
    int waiting = 0;
    while (::ioctl(pipeEnds[0], FIONREAD, &waiting) == 0 && waiting < capacity) {
      ::usleep(1000);
    }
    cut = ::truncate(path.c_str(), cutTo) == 0;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) counts.append(buffer, n);
  });
  SetConsoleFiles(0, pipeEnds[1]);
  OpenForChange(path);
  ChangeSymbols();
  portfolioFile.Close();
  FlushConsole();
  ::close(pipeEnds[1]);
  cutter.join();
  ::close(pipeEnds[0]);
  ASSERT_TRUE(cut);

  EXPECT_EQ(fs::file_size(path), static_cast<uintmax_t>(cutTo));
  for (int64_t i = 0; i < records; ++i) bytes.replace(i * kRecordSize + kSymbolOffset, 3, "DEF");
  EXPECT_EQ(Contents(path), bytes.substr(0, cutTo));
  // The counts run on from 1 without a gap up to the message.
  std::string shown = counts.substr(filler.size());
  std::size_t message = shown.find(path + ": record ");
  ASSERT_NE(message, std::string::npos)
      << shown.substr(shown.size() - std::min<std::size_t>(shown.size(), 200));
  int64_t stoppedAt = changeCount - 1;
  std::string expected;
  for (int64_t i = 1; i <= stoppedAt; ++i) expected += std::to_string(i) + "\r\n";
  EXPECT_EQ(shown.substr(0, message), expected);
  EXPECT_EQ(shown.substr(message),
            path + ": record " + std::to_string(stoppedAt) +
                ": File changed size during the scan: 12288 records before, 100 now\r\n");
}

// The whole dialogue in this process, to see the flush before the close.
class DialogueTest : public ScanTest {
 protected:
  std::string RunDialogue(const std::string& input) {
    int pipeEnds[2];
    EXPECT_EQ(::pipe(pipeEnds), 0);
    EXPECT_EQ(::write(pipeEnds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::close(pipeEnds[1]);
    SetConsoleFiles(pipeEnds[0], output_);
    EXPECT_EQ(::chdir(dir_.c_str()), 0);
    platform::MachineStop stop = platform::RunProgram(RunTikrfix);
    ::close(pipeEnds[0]);
    EXPECT_EQ(stop.reason, platform::StopReason::kExit);
    EXPECT_EQ(stop.exitCode, 0);
    return ConsoleOutput();
  }
};

TEST_F(DialogueTest, AFailedFlushIsReported) {
  MakePortfolio();
  platform::InjectDosFault(DosOperation::kFlush, e::kDiskWriteError);
  std::string output = RunDialogue("TEST.DAT\nABC\nDEF\nn");
  EXPECT_NE(output.find("1\r\n2\r\n3\r\nTEST.DAT: changes may not be on disk: Disk write error\r\n"
                        "\r\nAnother (y/n)? : "),
            std::string::npos)
      << output;
}

// A failed flush of a file that nothing was written to has lost nothing.
TEST_F(DialogueTest, AFileLeftAsItWasHasNoChangesToLose) {
  const char* inputs[] = {"TEST.DAT\nQQQ\nDEF\nn", "TEST.DAT\nABC\n\nn", "TEST.DAT\n\nDEF\nn"};
  for (const char* input : inputs) {
    ResetTikrfix();
    ASSERT_EQ(::ftruncate(output_, 0), 0);
    std::string path = MakePortfolio();
    std::string before = Contents(path);
    platform::InjectDosFault(DosOperation::kFlush, e::kDiskWriteError);
    std::string output = RunDialogue(input);
    platform::ClearDosFaults();
    EXPECT_EQ(output.find("changes may not be on disk"), std::string::npos) << input << output;
    EXPECT_NE(output.find("Another (y/n)? : "), std::string::npos) << input << output;
    EXPECT_EQ(Contents(path), before) << input;
  }
}

}  // namespace
}  // namespace tikrfix
