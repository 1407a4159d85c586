#include "tikrfix/tikrfix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/dos.h"
#include "platform/exit.h"
#include "platform/machine.h"
#include "tikrfix/block_reader.h"
#include "tikrfix/console.h"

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
       "1\r\n: record 5: Disk write error\r\n", 1},
      {"the first rewrite fails", DosOperation::kWrite, e::kDiskWriteError, 0,
       ": record 2: Disk write error\r\n", 0},
      {"repositioning for the third rewrite fails", DosOperation::kSeek, e::kDiskReadError, 2,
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

// The whole dialogue in this process, to see the flush before the close.
TEST_F(ScanTest, AFailedFlushIsReported) {
  std::string path = MakePortfolio();
  std::string input = "TEST.DAT\nABC\nDEF\nn";
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  ASSERT_EQ(::write(pipeEnds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::close(pipeEnds[1]);
  SetConsoleFiles(pipeEnds[0], output_);
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  platform::InjectDosFault(DosOperation::kFlush, e::kDiskWriteError);
  platform::MachineStop stop = platform::RunProgram(RunTikrfix);
  ::close(pipeEnds[0]);
  EXPECT_EQ(stop.reason, platform::StopReason::kExit);
  EXPECT_EQ(stop.exitCode, 0);
  std::string output = ConsoleOutput();
  EXPECT_NE(output.find("1\r\n2\r\n3\r\nTEST.DAT: changes may not be on disk: Disk write error\r\n"
                        "\r\nAnother (y/n)? : "),
            std::string::npos)
      << output;
}

}  // namespace
}  // namespace tikrfix
