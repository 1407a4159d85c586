#include "platform/dos.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dos_services.h"
#include "platform/exit.h"
#include "platform/machine.h"
#include "platform/testing/scripted_host.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
namespace e = run_time_error;

class DosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallMachine({});
    char pattern[] = "/tmp/dos_test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    CurrentMachine().SetHost(nullptr);
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
  }

  std::string PathOf(const std::string& name) const { return (fs::path(dir_) / name).string(); }

  std::string MakeFile(const std::string& name, const std::string& bytes) const {
    std::string path = PathOf(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string dir_;
};

TEST_F(DosTest, IoResultReturnsTheFirstErrorAndClearsIt) {
  std::string good = MakeFile("good.dat", "abcdefgh");
  TypedFile file(4);
  file.Assign(good);
  file.OpenExisting();
  ASSERT_EQ(IoResult(), 0);

  TypedFile missing(4);
  missing.Assign(PathOf("missing.dat"));
  missing.OpenExisting();
  // While the status is set, every operation is skipped and the first error
  // stays: the write does not happen and the close of a closed file does not
  // replace the 2 by 103.
  file.Write("WXYZ");
  missing.Close();
  EXPECT_EQ(IoResult(), e::kFileNotFound);
  EXPECT_EQ(IoResult(), 0);
  EXPECT_EQ(Contents(good), "abcdefgh");

  file.Write("WXYZ");
  EXPECT_EQ(IoResult(), 0);
  EXPECT_EQ(Contents(good), "WXYZefgh");
  file.Close();
  EXPECT_EQ(IoResult(), 0);
}

TEST_F(DosTest, OpenExistingNeverCreatesOrTruncates) {
  std::string path = MakeFile("keep.dat", "0123456789");
  TypedFile file(5);
  file.Assign(path);
  file.OpenExisting();
  ASSERT_EQ(IoResult(), 0);
  file.Close();
  EXPECT_EQ(IoResult(), 0);
  EXPECT_EQ(Contents(path), "0123456789");

  TypedFile missing(5);
  missing.Assign(PathOf("new.dat"));
  missing.OpenExisting();
  EXPECT_EQ(IoResult(), e::kFileNotFound);
  EXPECT_FALSE(fs::exists(PathOf("new.dat")));
}

TEST_F(DosTest, OpenFailuresGiveDosNumbers) {
  MakeFile("plain", "x");
  fs::create_directory(PathOf("sub"));
  struct Case {
    const char* what;
    std::string name;
    int code;
  } cases[] = {
      {"missing file", PathOf("nothing.dat"), e::kFileNotFound},
      {"missing directory", PathOf("nodir/a.dat"), e::kFileNotFound},
      {"path through a file", PathOf("plain/a.dat"), e::kPathNotFound},
      {"directory", PathOf("sub"), e::kAccessDenied},
      {"device", "/dev/null", e::kAccessDenied},
      {"name with NUL", PathOf("plain") + std::string(1, '\0') + "x", e::kFileNotFound},
  };
  for (const Case& c : cases) {
    TypedFile file(70);
    file.Assign(c.name);
    file.OpenExisting();
    EXPECT_EQ(IoResult(), c.code) << c.what;
  }

  TypedFile unassigned(70);
  unassigned.OpenExisting();
  EXPECT_EQ(IoResult(), e::kFileNotAssigned);
}

// Opening a FIFO or a device for writing can do something of its own (a
// FIFO's waiting reader goes on): a typed file looks at what the name names
// before it opens it for use, and never opens anything else for writing.
TEST_F(DosTest, OpenExistingRefusesANonRegularFile) {
  std::string fifo = PathOf("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, fifo.c_str(), IN_OPEN | IN_CLOSE_WRITE | IN_MODIFY), 0);
  TypedFile file(4);
  file.Assign(fifo);
  file.OpenExisting();
  EXPECT_EQ(IoResult(), e::kAccessDenied);
  // The events of the open and the close are queued by the time both have
  // returned.
  alignas(struct inotify_event) char events[4096];
  ssize_t got = ::read(watch, events, sizeof events);
  EXPECT_LT(got, 0) << "the FIFO was opened";
  ::close(watch);

  // A regular file is still opened for reading and writing, and refused
  // when it cannot be written.
  std::string plain = MakeFile("plain.dat", "abcd");
  file.Assign(plain);
  file.OpenExisting();
  ASSERT_EQ(IoResult(), 0);
  file.Write("wxyz");
  file.Close();
  EXPECT_EQ(IoResult(), 0);
  EXPECT_EQ(Contents(plain), "wxyz");
}

// The printer device is a text file's: a typed file of that name is a file
// on the disk, as records rewritten in place mean nothing on a printer.
TEST_F(DosTest, ATypedFileNamedLikeThePrinterIsADiskFile) {
  ScriptedHost host;
  CurrentMachine().SetHost(&host);
  fs::path before = fs::current_path();
  fs::current_path(dir_);
  TypedFile file(4);
  file.Assign("prn");
  file.OpenExisting();
  EXPECT_EQ(IoResult(), e::kFileNotFound);
  MakeFile("prn", "abcd");
  file.OpenExisting();
  ASSERT_EQ(IoResult(), 0);
  EXPECT_EQ(file.Size(), 1);
  file.Write("wxyz");
  file.Close();
  EXPECT_EQ(IoResult(), 0);
  EXPECT_EQ(Contents(PathOf("prn")), "wxyz");
  EXPECT_TRUE(host.printed().empty());
  fs::current_path(before);
}

// The lease of a typed file: another program's open or truncate waits
// while it is held, and the holder sees who waits.
TEST_F(DosTest, ALeaseKeepsOtherProgramsWaitingAndTellsWhoWaits) {
  std::string path = MakeFile("lease.dat", "abcdefgh");
  TypedFile file(4);
  file.Assign(path);
  file.OpenExisting();
  ASSERT_EQ(IoResult(), 0);
  // While SIGIO would end the program, there is no lease.
  struct sigaction io = {};
  io.sa_handler = SIG_DFL;
  struct sigaction savedIo;
  ASSERT_EQ(::sigaction(SIGIO, &io, &savedIo), 0);
  EXPECT_FALSE(file.TakeLease());
  EXPECT_EQ(file.PendingLeaseBreak(), TypedFile::LeaseBreak::kNone);
  io.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGIO, &io, nullptr), 0);

  struct Case {
    const char* what;
    int (*other)(const char* path);  // what the other program does
    TypedFile::LeaseBreak waiting;
  } cases[] = {
      {"open for reading", [](const char* p) { return ::open(p, O_RDONLY); },
       TypedFile::LeaseBreak::kReader},
      {"open for writing", [](const char* p) { return ::open(p, O_WRONLY); },
       TypedFile::LeaseBreak::kWriter},
      {"truncate", [](const char* p) { return ::truncate(p, 2); }, TypedFile::LeaseBreak::kWriter},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(file.TakeLease()) << c.what;
    EXPECT_EQ(file.PendingLeaseBreak(), TypedFile::LeaseBreak::kNone) << c.what;
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) ::_exit(c.other(path.c_str()) >= 0 ? 0 : 1);
    TypedFile::LeaseBreak seen = TypedFile::LeaseBreak::kNone;
    for (int waited = 0; waited < 30000 && seen == TypedFile::LeaseBreak::kNone; ++waited) {
      ::usleep(1000);
      seen = file.PendingLeaseBreak();
    }
    EXPECT_EQ(seen, c.waiting) << c.what;
    // The other program waits for the lease (for longer than this test).
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << c.what;
    file.ReleaseLease();
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what;
  }
  EXPECT_EQ(Contents(path), "ab");

  // A file open elsewhere gets none.
  int elsewhere = ::open(path.c_str(), O_RDONLY);
  EXPECT_FALSE(file.TakeLease());
  ::close(elsewhere);
  EXPECT_TRUE(file.TakeLease());
  file.Close();
  EXPECT_EQ(IoResult(), 0);
  EXPECT_EQ(file.PendingLeaseBreak(), TypedFile::LeaseBreak::kNone);
  ::sigaction(SIGIO, &savedIo, nullptr);
}

TEST_F(DosTest, OpenExistingRefusesAFileWithoutWritePermission) {
  std::string path = MakeFile("locked.dat", "abcd");
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  // Permission bits do not stop root, so the open is tried by nobody then,
  // in a child process that reports the status as its exit code.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::geteuid() == 0) {
      struct passwd* nobody = ::getpwnam("nobody");
      if (nobody == nullptr || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
          ::setuid(nobody->pw_uid) != 0) {
        ::_exit(99);
      }
    }
    TypedFile file(4);
    file.Assign(path);
    file.OpenExisting();
    ::_exit(IoResult());
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 99) GTEST_SKIP() << "root writes through permission bits";
  EXPECT_EQ(WEXITSTATUS(status), e::kAccessDenied);
  EXPECT_EQ(Contents(path), "abcd");
}

TEST_F(DosTest, RecordsAreReadWrittenAndCountedWhole) {
  // Three records of 4 bytes and a fragment of 2.
  std::string path = MakeFile("rec.dat", "AAAABBBBCCCCdd");
  TypedFile file(4);
  file.Assign(path);
  file.OpenExisting();
  EXPECT_EQ(file.Size(), 3);
  char record[5] = {};
  file.Seek(1);
  file.Read(record);
  EXPECT_STREQ(record, "BBBB");
  EXPECT_EQ(file.Position(), 2);
  file.Seek(1);
  file.Write("bbbb");
  EXPECT_EQ(file.Position(), 2);
  // Starting the write-back, even of no records or of records that are not
  // there, changes neither the status nor the position.
  file.StartWriteBack(0, 3);
  file.StartWriteBack(2, 1);
  file.StartWriteBack(-5, 1000);
  EXPECT_EQ(IoResult(), 0);
  EXPECT_EQ(file.Position(), 2);
  EXPECT_FALSE(file.AtEnd());
  file.Read(record);
  EXPECT_TRUE(file.AtEnd());
  ASSERT_EQ(IoResult(), 0);

  // The fragment is a short read; the position stays.
  file.Read(record);
  EXPECT_EQ(IoResult(), e::kDiskReadError);
  EXPECT_EQ(file.Position(), 3);
  file.Seek(-1);
  EXPECT_EQ(IoResult(), e::kDiskReadError);
  file.Flush();
  file.Close();
  EXPECT_EQ(IoResult(), 0);
  EXPECT_EQ(Contents(path), "AAAAbbbbCCCCdd");

  // A closed file is not open for anything.
  file.Read(record);
  EXPECT_EQ(IoResult(), e::kFileNotOpen);
  file.Close();
  EXPECT_EQ(IoResult(), e::kFileNotOpen);
  file.StartWriteBack(0, 3);
  EXPECT_EQ(IoResult(), 0);
}

TEST_F(DosTest, ReadBlockReadsWholeRecordsUpToTheEnd) {
  std::string path = MakeFile("block.dat", "AAAABBBBCCCCdd");
  TypedFile file(4);
  file.Assign(path);
  file.OpenExisting();
  std::vector<char> buffer(16 * 4);
  file.Seek(1);
  EXPECT_EQ(file.ReadBlock(buffer.data(), 16), 2);
  EXPECT_EQ(std::string(buffer.data(), 8), "BBBBCCCC");
  EXPECT_EQ(file.Position(), 3);
  EXPECT_EQ(file.ReadBlock(buffer.data(), 16), 0);
  EXPECT_EQ(IoResult(), 0);
}

// A span writes those bytes and nothing else of the file, and says how
// many reached it when the write stops part-way (here at a file size limit).
TEST_F(DosTest, ASpanWritesOnlyItsBytes) {
  std::string path = MakeFile("span.dat", "AAAABBBBCCCC");
  TypedFile file(4);
  file.Assign(path);
  file.OpenExisting();
  file.Seek(2);
  EXPECT_EQ(file.WriteSpan(0, 1, "xy", 2), 2);
  EXPECT_EQ(file.WriteSpan(1, 3, "pqrs", 4), 4);  // the last of one record, three of the next
  EXPECT_EQ(IoResult(), 0);
  EXPECT_EQ(Contents(path), "AxyABBBpqrsC");
  EXPECT_EQ(file.Position(), 2);
  char back[4] = {};
  EXPECT_EQ(file.ReadSpan(1, 3, back, 4), 4);
  EXPECT_EQ(std::string(back, 4), "pqrs");
  EXPECT_EQ(file.ReadSpan(2, 2, back, 4), 2);
  EXPECT_EQ(IoResult(), e::kDiskReadError);

  struct rlimit saved;
  ::getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit limit = saved;
  limit.rlim_cur = 12;
  auto* handler = std::signal(SIGXFSZ, SIG_IGN);
  ::setrlimit(RLIMIT_FSIZE, &limit);
  const int64_t written = file.WriteSpan(2, 2, "1234", 4);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, handler);
  EXPECT_EQ(written, 4 - 2);
  EXPECT_EQ(IoResult(), e::kDiskWriteError);
  EXPECT_EQ(Contents(path), "AxyABBBpqr12");
  InjectDosFault(DosOperation::kWrite, e::kDiskWriteError);
  EXPECT_EQ(file.WriteSpan(0, 0, "z", 1), 0);
  EXPECT_EQ(IoResult(), e::kDiskWriteError);
  file.Close();
}

TEST_F(DosTest, TextFilesWriteCreateAppendAndRefuse) {
  std::string path = PathOf("out.txt");
  TextFile text;
  text.Assign(path);
  text.Rewrite();
  text.Write("Hi");
  text.WriteByte(0x1B);
  text.WriteLineEnd();
  text.Close();
  EXPECT_EQ(IoResult(), 0);
  text.Append();
  text.Write("more");
  text.Close();
  EXPECT_EQ(IoResult(), 0);
  EXPECT_EQ(Contents(path), "Hi\x1b\r\nmore");

  // Rewrite truncates.
  text.Rewrite();
  text.Close();
  EXPECT_EQ(IoResult(), 0);
  EXPECT_EQ(Contents(path), "");

  text.Reset();
  text.Write("x");
  EXPECT_EQ(IoResult(), e::kFileNotOpenForOutput);
  text.Close();
  text.Close();
  EXPECT_EQ(IoResult(), e::kFileNotOpen);

  TextFile missing;
  missing.Assign(PathOf("none.txt"));
  missing.Reset();
  EXPECT_EQ(IoResult(), e::kFileNotFound);
  missing.Append();
  EXPECT_EQ(IoResult(), e::kFileNotFound);
  EXPECT_FALSE(fs::exists(PathOf("none.txt")));
  missing.Write("x");
  EXPECT_EQ(IoResult(), e::kFileNotOpen);

  TextFile directory;
  directory.Assign(dir_);
  directory.Reset();
  EXPECT_EQ(IoResult(), e::kAccessDenied);
}

TEST_F(DosTest, PrinterDeviceSendsEveryByteToTheHost) {
  ScriptedHost host;
  CurrentMachine().SetHost(&host);
  for (const char* name : {"PRN", "prn", "Prn:"}) {
    TextFile printer;
    printer.Assign(name);
    printer.Reset();
    EXPECT_EQ(IoResult(), 0) << name;
    printer.Rewrite();
    EXPECT_EQ(IoResult(), 0) << name;
    printer.Append();
    EXPECT_EQ(IoResult(), 0) << name;
    printer.Write("\x1b\x33\x18");
    printer.WriteByte(0x00);
    printer.WriteLineEnd();
    EXPECT_EQ(IoResult(), 0) << name;
    printer.Close();
    EXPECT_EQ(IoResult(), 0) << name;
  }
  std::string sent(host.printed().begin(), host.printed().end());
  EXPECT_EQ(sent, std::string("\x1b\x33\x18\0\r\n", 6) + std::string("\x1b\x33\x18\0\r\n", 6) +
                      std::string("\x1b\x33\x18\0\r\n", 6));
  EXPECT_EQ(CurrentMachine().dos().printerBytes(), 18);
  EXPECT_FALSE(fs::exists("PRN"));

  host.SetPrinterFails(true);
  TextFile printer;
  printer.Assign("PRN");
  printer.Rewrite();
  printer.Write("x");
  EXPECT_EQ(IoResult(), e::kDeviceWriteFault);
  EXPECT_EQ(CurrentMachine().dos().printerBytes(), 18);
}

TEST_F(DosTest, PrinterWithoutHostDropsBytes) {
  TextFile printer;
  printer.Assign("PRN");
  printer.Rewrite();
  printer.Write("abc");
  EXPECT_EQ(IoResult(), 0);
  EXPECT_EQ(CurrentMachine().dos().printerBytes(), 3);
}

TEST_F(DosTest, InjectedFaultsSkipThenFailTheMatchingOperations) {
  std::string a = MakeFile("a.dat", "11112222333344445555");
  std::string b = MakeFile("b.dat", "xxxx");
  TypedFile fileA(4);
  TypedFile fileB(4);
  fileA.Assign(a);
  fileB.Assign(b);
  fileA.OpenExisting();
  fileB.OpenExisting();
  ASSERT_EQ(IoResult(), 0);

  InjectDosFault(DosOperation::kWrite, e::kDiskWriteError, /*skip=*/1, /*times=*/2, a);
  std::vector<int> results;
  for (int i = 0; i < 4; ++i) {
    fileB.Seek(0);
    fileB.Write("yyyy");  // another file: never fails
    results.push_back(IoResult());
    fileA.Write("wwww");
    results.push_back(IoResult());
  }
  EXPECT_EQ(results, (std::vector<int>{0, 0, 0, 101, 0, 101, 0, 0}));
  // The failed writes wrote nothing and did not move the position.
  EXPECT_EQ(fileA.Position(), 2);
  EXPECT_EQ(Contents(a), "wwwwwwww333344445555");

  InjectDosFault(DosOperation::kRead, e::kDiskReadError, 0, 5);
  char record[4];
  fileA.Read(record);
  EXPECT_EQ(IoResult(), e::kDiskReadError);
  ClearDosFaults();
  fileA.Read(record);
  EXPECT_EQ(IoResult(), 0);

  InjectDosFault(DosOperation::kFlush, e::kDiskWriteError);
  fileB.Flush();
  EXPECT_EQ(IoResult(), e::kDiskWriteError);
  InjectDosFault(DosOperation::kClose, e::kDiskWriteError);
  fileB.Close();
  EXPECT_EQ(IoResult(), e::kDiskWriteError);
  fileB.Close();  // the failed close still let the file go
  EXPECT_EQ(IoResult(), e::kFileNotOpen);

  InjectDosFault(DosOperation::kOpen, e::kAccessDenied);
  fileB.OpenExisting();
  EXPECT_EQ(IoResult(), e::kAccessDenied);
}

TEST_F(DosTest, PrinterFaultsMatchOnlyThePrinter) {
  ScriptedHost host;
  CurrentMachine().SetHost(&host);
  std::string path = PathOf("t.txt");
  TextFile file;
  file.Assign(path);
  file.Rewrite();
  TextFile printer;
  printer.Assign("prn");
  printer.Rewrite();
  ASSERT_EQ(IoResult(), 0);

  InjectDosFault(DosOperation::kWrite, e::kDeviceWriteFault, 0, 1, "PRN");
  file.Write("a");
  EXPECT_EQ(IoResult(), 0);
  printer.Write("a");
  EXPECT_EQ(IoResult(), e::kDeviceWriteFault);
  printer.Write("b");
  EXPECT_EQ(IoResult(), 0);
  EXPECT_EQ(std::string(host.printed().begin(), host.printed().end()), "b");
}

TEST_F(DosTest, EndOnIoErrorEndsWithTheRunTimeReport) {
  MachineStop clean = RunProgram([] { EndOnIoError(); });
  EXPECT_EQ(clean.reason, StopReason::kExit);

  MachineStop stop = RunProgram([this] {
    TextFile file;
    file.Assign(PathOf("missing.txt"));
    file.Reset();
    EndOnIoError();
  });
  EXPECT_EQ(stop.reason, StopReason::kRunTimeError);
  EXPECT_EQ(stop.exitCode, e::kFileNotFound);
}

}  // namespace
}  // namespace platform
