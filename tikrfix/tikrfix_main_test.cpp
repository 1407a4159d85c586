// The dialogue of the built tikrfix program, driven through its standard
// input on portfolio files made here.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char kHelp[] =
    "This utility program \"TIKRFIX.EXE\" changes symbols in porfolios.\r\n"
    "This is useful to modify moneymarket fund symbols to incorporate\r\n"
    "the currency symbol (e.g. \"$\") to speed up valuations as discussed\r\n"
    "in the manual.  TIKRFIX is also useful if a security changes symbol\r\n"
    "as a result of a merger, name change, etc.\r\n"
    "BEFORE USING TIKRFIX, MAKE A BACKUP COPY OF THE TARGET PORTFOLIOs.\r\n"
    "AFTER USE CHECK YOUR PORTFOLIOs TO BE SURE EVERYTHING IS OKAY.\r\n"
    "To Exit: Enter \"BLANK\" entrys until prompted for \"Another?\".\r\n"
    "\n";

const char kPrompts[] = "\r\nPortfolio File : Old Symbol: New Symbol: ";
const char kQuestion[] = "\r\nAnother (y/n)? : ";

// One pass of the dialogue on a pipe (nothing typed is echoed).
std::string Pass(const std::string& messages) { return kPrompts + messages + kQuestion; }

struct SymbolField {
  uint8_t length;
  std::string chars;  // six characters
};

// A record whose other bytes differ from record to record, so that a write
// to the wrong place shows.
std::string MakeRecord(int index, const SymbolField& symbol) {
  std::string record(70, '\0');
  for (int i = 0; i < 70; ++i) record[i] = static_cast<char>('!' + (index * 7 + i) % 90);
  record[6] = static_cast<char>(symbol.length);
  record.replace(7, 6, symbol.chars);
  return record;
}

std::string MakePortfolio(const std::vector<SymbolField>& symbols) {
  std::string bytes;
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    bytes += MakeRecord(static_cast<int>(i), symbols[i]);
  }
  return bytes;
}

struct RunResult {
  std::string output;
  int exitCode = -1;
};

class TikrfixProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::signal(SIGPIPE, SIG_IGN);
    char pattern[] = "/tmp/tikrfix_test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string PathOf(const std::string& name) const { return (fs::path(dir_) / name).string(); }

  // A scan held in the middle: tikrfix started in the test's directory with
  // `input`, its counts going to a pipe of one page that is not read once
  // the last prompt has come, so that it waits in a write of them.
  struct StalledScan {
    pid_t pid = -1;
    int out = -1;         // the pipe's reading end
    std::string output;   // what came up to the last prompt
    int exitStatus = -1;  // after FinishStalledScan: the exit code, or -1
  };
  bool StartStalledScan(const std::string& input, StalledScan* scan) const {
    int in[2];
    int out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return false;
    ::fcntl(out[1], F_SETPIPE_SZ, 4096);
    const int capacity = ::fcntl(out[1], F_GETPIPE_SZ);
    if (::write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
      return false;
    }
    ::close(in[1]);
    scan->pid = ::fork();
    if (scan->pid == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      if (::chdir(dir_.c_str()) != 0) ::_exit(126);
      ::execl(TIKRFIX_BINARY, "tikrfix", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    scan->out = out[0];
    char buffer[4096];
    ssize_t n;
    while (scan->output.find("New Symbol: ") == std::string::npos &&
           (n = ::read(scan->out, buffer, sizeof buffer)) > 0) {
      scan->output.append(buffer, static_cast<std::size_t>(n));
    }
    int waiting = 0;
    while (::ioctl(scan->out, FIONREAD, &waiting) == 0 && waiting < capacity) ::usleep(1000);
    return scan->pid > 0;
  }
  // Reads the rest and waits for the end: the whole output.
  static std::string FinishStalledScan(StalledScan* scan) {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(scan->out, buffer, sizeof buffer)) > 0) {
      scan->output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(scan->out);
    int status = 0;
    if (::waitpid(scan->pid, &status, 0) == scan->pid && WIFEXITED(status)) {
      scan->exitStatus = WEXITSTATUS(status);
    }
    return scan->output;
  }

  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(PathOf(name), std::ios::binary) << bytes;
  }

  std::string ReadFile(const std::string& name) const {
    std::ifstream in(PathOf(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Runs tikrfix in the test's directory with `input` on a pipe as its
  // standard input; as the user `uid` when it is not -1, and with no file
  // written past byte `fileSizeLimit` when that is not -1. Another user
  // runs a copy of the program in the test's directory: the build folder
  // may lie in one closed to others (exit code 126 when even the test's
  // directory cannot be reached).
  RunResult Run(const std::string& input, uid_t uid = static_cast<uid_t>(-1),
                rlim_t fileSizeLimit = RLIM_INFINITY) const {
    RunResult result;
    std::string program = TIKRFIX_BINARY;
    if (uid != static_cast<uid_t>(-1)) {
      program = PathOf("tikrfix");
      std::error_code failed;
      fs::copy_file(TIKRFIX_BINARY, program, fs::copy_options::overwrite_existing, failed);
      fs::permissions(program, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
    }
    int in[2];
    int out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return result;
    pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[0]);
      ::close(in[1]);
      ::close(out[0]);
      ::close(out[1]);
      if (::chdir(dir_.c_str()) != 0) ::_exit(126);
      if (uid != static_cast<uid_t>(-1) &&
          (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)) {
        ::_exit(125);
      }
      if (fileSizeLimit != RLIM_INFINITY) {
        // The program itself must take the limit as a failed write, not die
        // of the signal that comes with it.
        std::signal(SIGXFSZ, SIG_DFL);
        struct rlimit limit = {fileSizeLimit, fileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(124);
      }
      ::execl(program.c_str(), "tikrfix", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // The scripts are far smaller than a pipe's buffer, so writing them
    // all first cannot wait on the program's output.
    std::size_t done = 0;
    while (done < input.size()) {
      ssize_t n = ::write(in[1], input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(in[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, n);
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
  }

  // Runs tikrfix with the arguments and `input` on its standard input, its
  // standard output and error captured apart.
  struct ArgumentsRun {
    int exitCode = -1;
    std::string out;
    std::string err;
  };
  ArgumentsRun RunWithArguments(const std::vector<std::string>& args,
                                const std::string& input) const {
    ArgumentsRun result;
    const std::string in = PathOf("stdin"), out = PathOf("stdout"), err = PathOf("stderr");
    WriteFile("stdin", input);
    pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(dir_.c_str()) != 0) ::_exit(126);
      const int fds[] = {::open(in.c_str(), O_RDONLY),
                         ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                         ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)};
      for (int fd = 0; fd < 3; ++fd) {
        if (fds[fd] < 0 || ::dup2(fds[fd], fd) < 0) ::_exit(125);
      }
      std::vector<char*> argv = {const_cast<char*>("tikrfix")};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      ::execv(TIKRFIX_BINARY, argv.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadFile("stdout");
    result.err = ReadFile("stderr");
    return result;
  }

  // The dialogue after the help text and the notice line.
  static std::string Dialogue(const std::string& output) {
    if (output.compare(0, sizeof kHelp - 1, kHelp) != 0) return "<no help text>" + output;
    std::size_t notice = sizeof kHelp - 1;
    std::size_t end = output.find("\r\n", notice);
    if (output.compare(notice, 8, "tikrfix ") != 0 || end == std::string::npos) {
      return "<no notice line>" + output;
    }
    return output.substr(end + 2);
  }

  std::string dir_;
};

const SymbolField kAbc{6, "ABC   "};
const SymbolField kDef{6, "DEF   "};
const SymbolField kXyz{6, "XYZ   "};

struct DialogueCase {
  const char* what;
  std::vector<SymbolField> before;  // the records of TEST.DAT
  std::string input;
  std::string dialogue;
  std::vector<SymbolField> after;
  std::string tail = {};  // bytes after the records, before and after
};

TEST_F(TikrfixProgramTest, DialogueAndChangesFollowTheAnswers) {
  const DialogueCase cases[] = {
      {"three matches in ten records",
       {kXyz, kXyz, kAbc, kXyz, kDef, kAbc, kXyz, kXyz, kXyz, kAbc},
       "TEST.DAT\nABC\nDEF\nn",
       Pass("1\r\n2\r\n3\r\n"),
       {kXyz, kXyz, kDef, kXyz, kDef, kDef, kXyz, kXyz, kXyz, kDef}},
      {"no match changes nothing", {kXyz, kDef}, "TEST.DAT\nABC\nQQQ\nn", Pass(""), {kXyz, kDef}},
      {"typed symbols are upper-cased and padded; the file side is exact",
       {{6, "abc   "}, kAbc, {6, "Abc   "}},
       "TEST.DAT\nabc\nxy\nn",
       Pass("1\r\n"),
       {{6, "abc   "}, {6, "XY    "}, {6, "Abc   "}}},
      {"a length byte other than 6 never matches",
       {{3, "ABC   "}, {0, "ABC   "}, kAbc, {7, "ABC   "}},
       "TEST.DAT\nABC\nDEF\nn",
       Pass("1\r\n"),
       {{3, "ABC   "}, {0, "ABC   "}, kDef, {7, "ABC   "}}},
      {"a money-market symbol", {kAbc}, "TEST.DAT\nABC\n$abc\nn", Pass("1\r\n"), {{6, "$ABC  "}}},
      {"old equal to new is rewritten and counted",
       {kAbc, kXyz, kAbc},
       "TEST.DAT\nABC\nabc\nn",
       Pass("1\r\n2\r\n"),
       {kAbc, kXyz, kAbc}},
      {"a six-character symbol fills the field",
       {{6, "ABCDEF"}, {6, "ABCDE "}},
       "TEST.DAT\nabcdef\nGHIJKL\nn",
       Pass("1\r\n"),
       {{6, "GHIJKL"}, {6, "ABCDE "}}},
      {"an empty old symbol reads nothing", {kAbc}, "TEST.DAT\n\nDEF\nn", Pass(""), {kAbc}},
      {"an empty new symbol reads nothing", {kAbc}, "TEST.DAT\nABC\n\nn", Pass(""), {kAbc}},
      {"the trailing fragment of a 145-byte file stays",
       {kAbc, kAbc},
       "TEST.DAT\nABC\nDEF\nn",
       Pass("1\r\n2\r\n"),
       {kDef, kDef},
       "ABC  "},
      {"CR LF line ends", {kAbc}, "TEST.DAT\r\nABC\r\nDEF\r\nN", Pass("1\r\n"), {kDef}},
      {"an empty name opens nothing and says nothing", {kAbc}, "\nABC\nDEF\nn", Pass(""), {kAbc}},
      {"a missing file", {kAbc}, "NOPE.DAT\nABC\nDEF\nn", Pass("NOPE.DAT not found.\r\n"), {kAbc}},
      {"a file name of 21 characters is refused, not cut",
       {kAbc},
       "TEST.DATXXXXXXXXXXXXX\nABC\nDEF\nn",
       Pass("File name too long: at most 20 characters.\r\n"),
       {kAbc}},
      {"an old symbol of 7 characters is refused, not cut",
       {{6, "ABCDEF"}},
       "TEST.DAT\nABCDEFG\nXYZ\nn",
       Pass("Old Symbol too long: at most 6 characters.\r\n"),
       {{6, "ABCDEF"}}},
      {"a new symbol of 7 characters is refused, not cut",
       {kAbc},
       "TEST.DAT\nABC\nXYZXYZX\nn",
       Pass("New Symbol too long: at most 6 characters.\r\n"),
       {kAbc}},
      {"a second pass counts from 1 again",
       {kAbc, kAbc},
       "TEST.DAT\nABC\nDEF\nyTEST.DAT\nDEF\nXYZ\nn",
       Pass("1\r\n2\r\n") + Pass("1\r\n2\r\n"),
       {kXyz, kXyz}},
  };
  for (const DialogueCase& c : cases) {
    WriteFile("TEST.DAT", MakePortfolio(c.before) + c.tail);
    RunResult run = Run(c.input);
    EXPECT_EQ(run.exitCode, 0) << c.what;
    EXPECT_EQ(Dialogue(run.output), c.dialogue) << c.what;
    EXPECT_EQ(ReadFile("TEST.DAT"), MakePortfolio(c.after) + c.tail) << c.what;
  }
}

// --help and --version answer without the dialogue; any other argument is
// a usage error. In no case is the portfolio touched.
TEST_F(TikrfixProgramTest, HelpVersionAndUsageErrors) {
  const std::string portfolio = MakePortfolio({kAbc, kXyz});
  WriteFile("TEST.DAT", portfolio);
  const std::string tryHelp = "Try 'tikrfix --help' for more information.\n";
  struct Case {
    std::vector<std::string> args;
    std::string outStart;
    std::string err;
    int exitCode;
  };
  const Case cases[] = {
      {{"--help"}, "Usage: tikrfix [--help | --version]\n", "", 0},
      {{"--version"}, "tikrfix 1.0.0\nCopyright (c) 2026 The kurvo developers\n", "", 0},
      {{"TEST.DAT"}, "", "tikrfix: unexpected argument 'TEST.DAT'\n" + tryHelp, 2},
      {{"--bogus"}, "", "tikrfix: unknown option '--bogus'\n" + tryHelp, 2},
      {{"-h"}, "", "tikrfix: unknown option '-h'\n" + tryHelp, 2},
      {{"--version", "--help"},
       "",
       "tikrfix: --version goes alone, without '--help'\n" + tryHelp,
       2},
  };
  for (const Case& c : cases) {
    const ArgumentsRun run = RunWithArguments(c.args, "TEST.DAT\nabc\nxyz\nn");
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args[0] << ": " << run.err;
    EXPECT_EQ(run.err, c.err) << c.args[0];
    if (c.outStart.empty()) {
      EXPECT_EQ(run.out, "") << c.args[0];
    } else {
      EXPECT_EQ(run.out.rfind(c.outStart, 0), 0u) << c.args[0] << ": " << run.out;
    }
    EXPECT_EQ(run.out.find("Portfolio File"), std::string::npos) << c.args[0];
    EXPECT_EQ(ReadFile("TEST.DAT"), portfolio) << c.args[0];
  }
}

// On a pipe the help and the notice come first, with no screen clear.
TEST_F(TikrfixProgramTest, HelpAndNoticeComeFirstOnAPipe) {
  RunResult run = Run("");
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.output.compare(0, sizeof kHelp - 1, kHelp), 0) << run.output;
  // The notice line, then the first prompt, where the input ended.
  std::string rest = run.output.substr(sizeof kHelp - 1);
  EXPECT_EQ(rest.rfind("tikrfix ", 0), 0u) << rest;
  EXPECT_EQ(Dialogue(run.output), "\r\nPortfolio File : ");
}

TEST_F(TikrfixProgramTest, AFileNameOfTwentyCharactersWorks) {
  const std::string name = "ABCDEFGHIJKLMNOP.DAT";
  ASSERT_EQ(name.size(), 20u);
  WriteFile(name, MakePortfolio({kAbc}));
  RunResult run = Run(name + "\nABC\nDEF\nn");
  EXPECT_EQ(Dialogue(run.output), Pass("1\r\n"));
  EXPECT_EQ(ReadFile(name), MakePortfolio({kDef}));
}

TEST_F(TikrfixProgramTest, FilesThatCannotBeOpenedAreNotFound) {
  fs::create_directory(PathOf("SUBDIR"));
  RunResult run = Run("SUBDIR\nABC\nDEF\nn");
  EXPECT_EQ(Dialogue(run.output), Pass("SUBDIR not found.\r\n"));
  EXPECT_TRUE(fs::is_directory(PathOf("SUBDIR")));

  // Nothing is created for a missing file.
  run = Run("NEW.DAT\nABC\nDEF\nn");
  EXPECT_EQ(Dialogue(run.output), Pass("NEW.DAT not found.\r\n"));
  EXPECT_FALSE(fs::exists(PathOf("NEW.DAT")));
}

TEST_F(TikrfixProgramTest, AFileWithoutWritePermissionIsNotFound) {
  WriteFile("LOCKED.DAT", MakePortfolio({kAbc}));
  fs::permissions(PathOf("LOCKED.DAT"),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Permission bits do not stop root: run the program as nobody then.
  uid_t uid = static_cast<uid_t>(-1);
  if (::geteuid() == 0) {
    struct passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "root writes through permission bits; no user nobody";
    uid = nobody->pw_uid;
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  }
  RunResult run = Run("LOCKED.DAT\nABC\nDEF\nn", uid);
  if (run.exitCode == 126) GTEST_SKIP() << "nobody cannot reach " << dir_;
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(Dialogue(run.output), Pass("LOCKED.DAT not found.\r\n"));
  EXPECT_EQ(ReadFile("LOCKED.DAT"), MakePortfolio({kAbc}));
}

TEST_F(TikrfixProgramTest, AFileNamedLikeThePrinterIsAFile) {
  for (const char* name : {"prn", "PRN", "Prn:"}) {
    WriteFile(name, MakePortfolio({kAbc, kXyz}));
    RunResult run = Run(std::string(name) + "\nABC\nDEF\nn");
    EXPECT_EQ(Dialogue(run.output), Pass("1\r\n")) << name;
    EXPECT_EQ(ReadFile(name), MakePortfolio({kDef, kXyz})) << name;
    fs::remove(PathOf(name));
  }
  // A name that is only the printer's opens nothing.
  RunResult run = Run("PRN\nABC\nDEF\nn");
  EXPECT_EQ(Dialogue(run.output), Pass("PRN not found.\r\n"));
}

// A FIFO is refused without waiting for its other end.
TEST_F(TikrfixProgramTest, RefusesAFifoWithoutWaiting) {
  ASSERT_EQ(::mkfifo(PathOf("FIFO").c_str(), 0666), 0);
  RunResult run = Run("FIFO\nABC\nDEF\nn");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(Dialogue(run.output), Pass("FIFO not found.\r\n"));
}

// A write cut short (here by a file size limit within record 3, as a full
// disk cuts one within a sparse file) is undone: the record is not counted,
// and its old bytes are on disk again.
TEST_F(TikrfixProgramTest, AWriteCutShortIsUndoneAndReported) {
  const std::vector<SymbolField> before = {kAbc, kXyz, kAbc, kAbc, kAbc};
  WriteFile("TEST.DAT", MakePortfolio(before));
  // The limit falls after the length byte and two symbol characters.
  RunResult run = Run("TEST.DAT\nABC\nDEF\nn", static_cast<uid_t>(-1), 3 * 70 + 9);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(Dialogue(run.output),
            Pass("1\r\n2\r\nTEST.DAT: record 3: Disk write error; the record is unchanged\r\n"));
  EXPECT_EQ(ReadFile("TEST.DAT"), MakePortfolio({kDef, kXyz, kDef, kAbc, kAbc}));
}

// A change writes only the symbol field, so a full disk (a small tmpfs,
// mounted in a mount namespace of the test's own, so that nothing outside
// sees it, where that is allowed) takes it: the page that holds the rest of
// record N is not there, and stays a hole.
TEST_F(TikrfixProgramTest, AChangeOnAFullDiskWritesOnlyTheSymbolField) {
  constexpr int kNoDisk = 99;
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // The record whose first 14 bytes end a page.
  constexpr std::size_t kOnDisk = 14;
  std::size_t record = 0;
  for (std::size_t k = 1; record == 0; ++k) {
    if ((page * k - kOnDisk) % 70 == 0) record = (page * k - kOnDisk) / 70;
  }
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::string disk = PathOf("disk");
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mkdir(disk.c_str(), 0755) != 0 ||
        ::mount("tikrfix_test", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
      ::_exit(kNoDisk);
    }
    // A sparse portfolio: records 0 and N hold ABC, the others are holes.
    {
      std::ofstream out(disk + "/S.DAT", std::ios::binary);
      out << MakeRecord(0, kAbc);
      out.seekp(static_cast<std::streamoff>(record * 70));
      out << MakeRecord(static_cast<int>(record), kAbc).substr(0, kOnDisk);
    }
    if (::truncate((disk + "/S.DAT").c_str(), static_cast<off_t>((record + 100) * 70)) != 0) {
      ::_exit(kNoDisk);
    }
    int fill = ::open((disk + "/FILL").c_str(), O_WRONLY | O_CREAT, 0644);
    std::string zeros(page, '\0');
    while (::write(fill, zeros.data(), zeros.size()) > 0) {
    }
    ::close(fill);
    RunResult run = Run("disk/S.DAT\nABC\nDEF\nn");
    std::ifstream in(disk + "/S.DAT", std::ios::binary);
    std::string after(std::istreambuf_iterator<char>(in), {});
    WriteFile("OUTPUT", run.output);
    WriteFile("AFTER", after);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kNoDisk) GTEST_SKIP() << "no file system of the test's own here";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Dialogue(ReadFile("OUTPUT")), Pass("1\r\n2\r\n"));
  std::string after = ReadFile("AFTER");
  EXPECT_EQ(after.substr(0, 70), MakeRecord(0, kDef));
  EXPECT_EQ(after.substr(record * 70, kOnDisk),
            MakeRecord(static_cast<int>(record), kDef).substr(0, kOnDisk));
  EXPECT_EQ(after.substr(record * 70 + kOnDisk, 70 - kOnDisk), std::string(70 - kOnDisk, '\0'));
}

// Whether a program here can take a lease on the file at `path`.
bool LeasesWork(const std::string& path) {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction saved;
  ::sigaction(SIGIO, &ignore, &saved);
  int fd = ::open(path.c_str(), O_RDWR);
  bool works = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
  if (fd >= 0) ::close(fd);
  ::sigaction(SIGIO, &saved, nullptr);
  return works;
}

// Whether a lease on the file with inode `inode` is being broken, as
// /proc/locks shows ("LEASE  BREAKING  UNLCK pid dev:inode ...").
bool LeaseBreaking(ino_t inode) {
  std::ifstream locks("/proc/locks");
  std::string line;
  std::string tag = ":" + std::to_string(inode) + " ";
  while (std::getline(locks, line)) {
    if (line.find("BREAKING") != std::string::npos && line.find(tag) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// A program that cuts the file short while it is scanned waits until the
// scan has stopped: no record is written after the cut.
TEST_F(TikrfixProgramTest, FileCutWaitsForTheScanToStop) {
  const int records = 4 * 4096;
  WriteFile("CUT.DAT", MakePortfolio(std::vector<SymbolField>(records, kAbc)));
  const std::string path = PathOf("CUT.DAT");
  if (!LeasesWork(path)) GTEST_SKIP() << "no leases on this file system";
  struct stat info;
  ASSERT_EQ(::stat(path.c_str(), &info), 0);

  // The scan waits in its first write of the counts, with records still to
  // change.
  StalledScan scan;
  ASSERT_TRUE(StartStalledScan("CUT.DAT\nABC\nDEF\nn", &scan));

  pid_t cutter = ::fork();
  if (cutter == 0) ::_exit(::truncate(path.c_str(), 7000) == 0 ? 0 : 1);
  for (int waited = 0; waited < 30000 && !LeaseBreaking(info.st_ino); ++waited) ::usleep(1000);
  const std::string output = FinishStalledScan(&scan);
  int status = 0;
  EXPECT_EQ(scan.exitStatus, 0) << scan.exitStatus;
  ASSERT_EQ(::waitpid(cutter, &status, 0), cutter);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  EXPECT_EQ(ReadFile("CUT.DAT"), MakePortfolio(std::vector<SymbolField>(100, kDef)));
  std::string dialogue = Dialogue(output);
  std::size_t message = dialogue.find("CUT.DAT: record ");
  ASSERT_NE(message, std::string::npos) << dialogue.substr(0, 200);
  std::string counts;
  int changed = 0;
  while (counts.size() < message - (sizeof kPrompts - 1))
    counts += std::to_string(++changed) + "\r\n";
  EXPECT_EQ(dialogue, Pass(counts + "CUT.DAT: record " + std::to_string(changed) +
                           ": File opened for writing by another program during the scan\r\n"));
}

// A program that had the file open before the scan (so that no lease kept
// it off) and changes another field of the matching records while the scan
// runs keeps its changes: the scan writes only the symbol fields, not the
// copies of the records it read before.
TEST_F(TikrfixProgramTest, AnotherProgramsChangesToOtherFieldsStay) {
  const int records = 4096;
  WriteFile("OPEN.DAT", MakePortfolio(std::vector<SymbolField>(records, kAbc)));
  const std::string path = PathOf("OPEN.DAT");
  const int other = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(other, 0);

  // The scan waits in a write of the counts, with the block read and
  // records still to change.
  StalledScan scan;
  ASSERT_TRUE(StartStalledScan("OPEN.DAT\nABC\nDEF\nn", &scan));

  // A price, bytes 20 to 26, changed in every record.
  for (int i = 0; i < records; ++i) {
    ASSERT_EQ(::pwrite(other, "9999.99", 7, static_cast<off_t>(i) * 70 + 20), 7);
  }
  const std::string output = FinishStalledScan(&scan);
  EXPECT_EQ(scan.exitStatus, 0) << scan.exitStatus;
  ::close(other);

  std::string expected = MakePortfolio(std::vector<SymbolField>(records, kDef));
  for (int i = 0; i < records; ++i) expected.replace(i * 70 + 20, 7, "9999.99");
  const std::string after = ReadFile("OPEN.DAT");
  int kept = 0;
  for (int i = 0; i < records; ++i) kept += after.compare(i * 70, 70, expected, i * 70, 70) == 0;
  EXPECT_EQ(kept, records);
  std::string counts;
  for (int i = 1; i <= records; ++i) counts += std::to_string(i) + "\r\n";
  EXPECT_EQ(Dialogue(output), Pass(counts));
}

TEST_F(TikrfixProgramTest, EveryKeyButNStartsAnotherPass) {
  struct KeyCase {
    const char* what;
    std::string key;
    bool another;
  } keys[] = {{"y", "y", true},          {"Y", "Y", true},      {"Enter", "\r", true},
              {"line feed", "\n", true}, {"Esc", "\x1b", true}, {"n", "n", false},
              {"N", "N", false}};
  for (const KeyCase& k : keys) {
    WriteFile("TEST.DAT", MakePortfolio({kAbc, kXyz, kAbc}));
    RunResult run = Run("TEST.DAT\nABC\nDEF\n" + k.key + "TEST.DAT\nDEF\nABC\nn");
    std::string expected = Pass("1\r\n2\r\n");
    if (k.another) expected += Pass("1\r\n2\r\n");
    EXPECT_EQ(run.exitCode, 0) << k.what;
    EXPECT_EQ(Dialogue(run.output), expected) << k.what;
  }
}

// The end of the input at any prompt ends the program with code 0, keeping
// the changes made so far.
TEST_F(TikrfixProgramTest, EndOfInputAtAnyPromptEndsWithZero) {
  struct EndCase {
    const char* what;
    std::string input;
    std::string dialogue;
    std::vector<SymbolField> after;
  } ends[] = {
      {"at the file name", "", "\r\nPortfolio File : ", {kAbc}},
      {"at the old symbol", "TEST.DAT\n", "\r\nPortfolio File : Old Symbol: ", {kAbc}},
      {"at the new symbol", "TEST.DAT\nABC\n", kPrompts, {kAbc}},
      {"at the question", "TEST.DAT\nABC\nDEF\n", Pass("1\r\n"), {kDef}},
      {"in an unended last line", "TEST.DAT\nABC\nDEF", Pass("1\r\n"), {kDef}},
  };
  for (const EndCase& e : ends) {
    WriteFile("TEST.DAT", MakePortfolio({kAbc}));
    RunResult run = Run(e.input);
    EXPECT_EQ(run.exitCode, 0) << e.what;
    EXPECT_EQ(Dialogue(run.output), e.dialogue) << e.what;
    EXPECT_EQ(ReadFile("TEST.DAT"), MakePortfolio(e.after)) << e.what;
  }
}

// On a terminal: the screen is cleared, typed lines are echoed by the
// terminal, the answer key is read without echo, and the terminal's
// settings are back afterwards.
class TikrfixTerminalTest : public TikrfixProgramTest {
 protected:
  // Reads from the terminal's master side until `text` has come after
  // `from` or the time is up.
  static bool ReadUntil(int master, const std::string& text, std::string* seen,
                        std::size_t from = 0) {
    for (int waited = 0; seen->find(text, from) == std::string::npos; waited += 50) {
      if (waited > 10000) return false;
      struct pollfd p = {master, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buffer[4096];
      ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) return false;
      seen->append(buffer, n);
    }
    return true;
  }

  struct TerminalRun {
    pid_t pid = -1;  // until the program's end has been seen
    int master = -1;
    int slave = -1;
    struct termios before = {};  // the terminal's settings before the run
    std::string seen;            // what the terminal showed

    TerminalRun() = default;
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;
    // A test that failed half-way leaves no program behind.
    ~TerminalRun() {
      if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
      if (master >= 0) ::close(master);
      if (slave >= 0) ::close(slave);
    }
  };

  // Starts tikrfix in the test's directory as the controlling process of a
  // new terminal.
  void StartOnTerminal(TerminalRun& run) const {
    if (::openpty(&run.master, &run.slave, nullptr, nullptr, nullptr) != 0) return;
    ::tcgetattr(run.slave, &run.before);
    run.pid = ::fork();
    if (run.pid == 0) {
      ::setsid();
      ::ioctl(run.slave, TIOCSCTTY, 0);
      ::dup2(run.slave, 0);
      ::dup2(run.slave, 1);
      ::close(run.master);
      if (run.slave > 1) ::close(run.slave);
      if (::chdir(dir_.c_str()) != 0) ::_exit(126);
      // A program ended by SIGQUIT leaves no core file behind.
      struct rlimit noCore = {0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      ::execl(TIKRFIX_BINARY, "tikrfix", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }

  static void Type(const TerminalRun& run, const std::string& keys) {
    ASSERT_EQ(::write(run.master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Waits until the program has put the terminal into raw mode for the
  // answer key.
  static bool WaitForRawMode(const TerminalRun& run) {
    for (int waited = 0; waited < 30000; waited += 10) {
      struct termios now;
      if (::tcgetattr(run.slave, &now) != 0) return false;
      if (!(now.c_lflag & ICANON)) return true;
      ::usleep(10000);
    }
    return false;
  }

  // Waits for the end of the program, reading what it shows meanwhile;
  // returns its wait status. A program that shows nothing for half a minute
  // and does not end is taken as hanging and killed.
  static int WaitForEnd(TerminalRun& run) {
    int status = 0;
    for (int quiet = 0; ::waitpid(run.pid, &status, WNOHANG) == 0;) {
      if (quiet > 30000) {
        ::kill(run.pid, SIGKILL);
        ::waitpid(run.pid, &status, 0);
        break;
      }
      struct pollfd p = {run.master, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) {
        quiet += 50;
        continue;
      }
      char buffer[4096];
      ssize_t n = ::read(run.master, buffer, sizeof buffer);
      if (n > 0) run.seen.append(buffer, n);
      quiet = 0;
    }
    run.pid = -1;
    struct pollfd p = {run.master, POLLIN, 0};
    char buffer[4096];
    ssize_t n;
    while (::poll(&p, 1, 0) > 0 && (n = ::read(run.master, buffer, sizeof buffer)) > 0) {
      run.seen.append(buffer, n);
    }
    return status;
  }

  // The terminal's settings are as they were before the run.
  static bool SettingsAreBack(const TerminalRun& run) {
    struct termios after;
    if (::tcgetattr(run.slave, &after) != 0) return false;
    return after.c_lflag == run.before.c_lflag && after.c_iflag == run.before.c_iflag &&
           after.c_oflag == run.before.c_oflag && after.c_cc[VMIN] == run.before.c_cc[VMIN] &&
           after.c_cc[VTIME] == run.before.c_cc[VTIME];
  }

  // What a screen shows of `output`: line ends without their CR, and an
  // erased character ("\b \b") gone.
  static std::string Shown(const std::string& output) {
    std::string shown;
    for (std::size_t i = 0; i < output.size(); ++i) {
      if (output[i] == '\r') continue;
      if (output.compare(i, 3, "\b \b") == 0) {
        if (!shown.empty()) shown.pop_back();
        i += 2;
        continue;
      }
      shown.push_back(output[i]);
    }
    return shown;
  }
};

// The answer key is read raw, and the terminal's settings are put back.
TEST_F(TikrfixTerminalTest, AnswerKeyIsReadRaw) {
  struct KeyCase {
    const char* what;
    char key;
    int exitCode;
  } keys[] = {
      {"n ends", 'n', 0}, {"Ctrl-D ends the input", '\x04', 0}, {"Ctrl-C breaks", '\x03', 255}};
  for (const KeyCase& k : keys) {
    WriteFile("TEST.DAT", MakePortfolio({kAbc}));
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::setsid();
      ::ioctl(slave, TIOCSCTTY, 0);
      ::dup2(slave, 0);
      ::dup2(slave, 1);
      ::close(master);
      if (slave > 1) ::close(slave);
      if (::chdir(dir_.c_str()) != 0) ::_exit(126);
      ::execl(TIKRFIX_BINARY, "tikrfix", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    std::string seen;
    ASSERT_TRUE(ReadUntil(master, "Portfolio File : ", &seen)) << seen;
    ASSERT_EQ(::write(master, "TEST.DAT\rabc\rDEF\r", 17), 17);
    ASSERT_TRUE(ReadUntil(master, "Another (y/n)? : ", &seen)) << seen;
    std::size_t question = seen.size();
    // A key typed before the program is in raw mode would be echoed (or
    // raise SIGINT) by the terminal itself.
    struct termios during;
    for (int waited = 0; waited < 10000; waited += 10) {
      ASSERT_EQ(::tcgetattr(slave, &during), 0);
      if (!(during.c_lflag & ICANON)) break;
      ::usleep(10000);
    }
    EXPECT_FALSE(during.c_lflag & (ICANON | ECHO | ISIG)) << k.what;
    ASSERT_EQ(::write(master, &k.key, 1), 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ReadUntil(master, "\n", &seen, question);

    EXPECT_TRUE(WIFEXITED(status)) << k.what;
    EXPECT_EQ(WEXITSTATUS(status), k.exitCode) << k.what;
    EXPECT_EQ(seen.rfind("\x1b[H\x1b[2J", 0), 0u) << k.what;
    // The terminal echoed the typed lines, but not the answer key.
    EXPECT_NE(seen.find("TEST.DAT"), std::string::npos) << k.what;
    std::string afterQuestion = seen.substr(question);
    EXPECT_EQ(afterQuestion.find_first_not_of("\r\n"), std::string::npos) << k.what;
    EXPECT_NE(afterQuestion.find('\n'), std::string::npos) << k.what;
    EXPECT_EQ(ReadFile("TEST.DAT"), MakePortfolio({kDef})) << k.what;
    struct termios after;
    ASSERT_EQ(::tcgetattr(slave, &after), 0);
    EXPECT_TRUE(after.c_lflag & ICANON) << k.what;
    EXPECT_TRUE(after.c_lflag & ECHO) << k.what;
    EXPECT_TRUE(after.c_lflag & ISIG) << k.what;
    ::close(master);
    ::close(slave);
  }
}

// A signal sent while the answer key is read in raw mode puts the
// terminal's settings back before it ends the program; SIGINT is a console
// break, as Ctrl-C is.
TEST_F(TikrfixTerminalTest, SignalsAtTheQuestionPutTheTerminalBack) {
  struct SignalCase {
    int signal;
    bool consoleBreak;
  } signals[] = {{SIGINT, true}, {SIGQUIT, false}, {SIGTERM, false}, {SIGHUP, false}};
  for (const SignalCase& c : signals) {
    const char* name = ::strsignal(c.signal);
    WriteFile("TEST.DAT", MakePortfolio({kAbc}));
    TerminalRun run;
    StartOnTerminal(run);
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(ReadUntil(run.master, "Portfolio File : ", &run.seen)) << run.seen;
    Type(run, "TEST.DAT\rabc\rDEF\r");
    ASSERT_TRUE(ReadUntil(run.master, "Another (y/n)? : ", &run.seen)) << run.seen;
    ASSERT_TRUE(WaitForRawMode(run)) << name;
    ::kill(run.pid, c.signal);
    int status = WaitForEnd(run);
    if (c.consoleBreak) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << name << " " << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << name << " " << status;
    }
    EXPECT_TRUE(SettingsAreBack(run)) << name;
    EXPECT_EQ(ReadFile("TEST.DAT"), MakePortfolio({kDef})) << name;
  }
}

TEST_F(TikrfixTerminalTest, CtrlCAtALinePromptIsAConsoleBreak) {
  struct PromptCase {
    const char* what;
    std::string lines;   // answers typed first
    std::string prompt;  // then shown
    std::string part;    // typed at it
  } prompts[] = {
      {"at the file name", "", "Portfolio File : ", ""},
      {"at the old symbol", "TEST.DAT\r", "Old Symbol: ", ""},
      {"in a half-typed new symbol", "TEST.DAT\rABC\r", "New Symbol: ", "DE"},
  };
  for (const PromptCase& c : prompts) {
    WriteFile("TEST.DAT", MakePortfolio({kAbc}));
    TerminalRun run;
    StartOnTerminal(run);
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(ReadUntil(run.master, "Portfolio File : ", &run.seen)) << run.seen;
    Type(run, c.lines);
    ASSERT_TRUE(ReadUntil(run.master, c.prompt, &run.seen)) << c.what << run.seen;
    std::size_t prompt = run.seen.find(c.prompt);
    Type(run, c.part);
    ASSERT_TRUE(ReadUntil(run.master, c.prompt + c.part, &run.seen, prompt)) << c.what << run.seen;
    Type(run, "\x03");
    int status = WaitForEnd(run);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << c.what << " " << status;
    EXPECT_TRUE(SettingsAreBack(run)) << c.what;
    EXPECT_EQ(ReadFile("TEST.DAT"), MakePortfolio({kAbc})) << c.what;
  }
}

// Ctrl-C typed ahead at the question is a console break.
TEST_F(TikrfixTerminalTest, CtrlCTypedAheadIsAConsoleBreak) {
  WriteFile("TEST.DAT", MakePortfolio({kAbc}));
  TerminalRun run;
  StartOnTerminal(run);
  ASSERT_GT(run.pid, 0);
  ASSERT_TRUE(ReadUntil(run.master, "Portfolio File : ", &run.seen)) << run.seen;
  Type(run, "TEST.DAT\rABC\rDEF\r");
  ASSERT_TRUE(ReadUntil(run.master, "Another (y/n)? : ", &run.seen)) << run.seen;
  std::size_t question = run.seen.size();
  ASSERT_TRUE(WaitForRawMode(run));
  Type(run, "yTE\x03ST.DAT\r");
  int status = WaitForEnd(run);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << status;
  EXPECT_EQ(Shown(run.seen.substr(question)), "\nPortfolio File : TE^C\n");
  EXPECT_TRUE(SettingsAreBack(run));
}

// Whether the program waits in a write (of its output): /proc tells what
// system call a process waits in.
bool WaitsInWrite(pid_t pid) {
  std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  return call >> number && number == SYS_write;
}

// Ctrl-C while a long scan runs ends the program between two records: the
// records before are changed, those after are not, none in part; and the
// last count shown is the number of records changed, even when the
// terminal was slow to take the counts or paused by Ctrl-S, so that the
// count's write was interrupted.
TEST_F(TikrfixTerminalTest, CtrlCDuringAScanStopsItBetweenRecords) {
  struct Case {
    const char* what;
    std::string beforeBreak;  // typed once the counts have started
  } cases[] = {
      {"a terminal slow to take the counts", ""},
      {"a terminal paused by Ctrl-S", "\x13"},
  };
  const int records = 100000;
  for (const Case& c : cases) {
    WriteFile("TEST.DAT", MakePortfolio(std::vector<SymbolField>(records, kAbc)));
    TerminalRun run;
    StartOnTerminal(run);
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(ReadUntil(run.master, "Portfolio File : ", &run.seen)) << run.seen;
    Type(run, "TEST.DAT\rABC\rDEF\r");
    // The counts fill the terminal's buffers long before the scan could
    // end, and the scan waits in a write of them while they are not read.
    ASSERT_TRUE(ReadUntil(run.master, "\n2\r", &run.seen)) << run.seen;
    Type(run, c.beforeBreak);
    for (int waited = 0; waited < 30000 && !WaitsInWrite(run.pid); waited += 10) ::usleep(10000);
    ASSERT_TRUE(WaitsInWrite(run.pid)) << c.what;
    Type(run, "\x03");
    int status = WaitForEnd(run);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << c.what << " " << status;
    EXPECT_TRUE(SettingsAreBack(run)) << c.what;

    std::string bytes = ReadFile("TEST.DAT");
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(records) * 70);
    int changed = 0;
    while (changed < records && bytes.compare(changed * 70, 70, MakeRecord(changed, kDef)) == 0) {
      ++changed;
    }
    EXPECT_GT(changed, 0) << c.what;
    EXPECT_LT(changed, records) << c.what;
    for (int i = changed; i < records; ++i) {
      ASSERT_EQ(bytes.compare(i * 70, 70, MakeRecord(i, kAbc)), 0) << c.what << " record " << i;
    }
    // The counts are the lines of digits, the terminal's echo of Ctrl-C
    // (^C) wherever it came taken out.
    std::string shown = Shown(run.seen);
    for (std::size_t at; (at = shown.find("^C")) != std::string::npos;) shown.erase(at, 2);
    std::istringstream lines(shown);
    std::string line;
    std::string last;
    while (std::getline(lines, line)) {
      if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) last = line;
    }
    EXPECT_EQ(last, std::to_string(changed)) << c.what;
  }
}

// Keys typed at the question before the program has taken the answer key
// reach it unedited and unechoed; it shows and edits them as the terminal
// would have, and each line end ends an answer.
TEST_F(TikrfixTerminalTest, TypeAheadIsEchoedAndEdited) {
  struct Keys {
    bool atQuestion;  // typed once the question waits for its key
    std::string keys;
    std::string shownThen;  // on the screen before the next keys are typed
  };
  struct TypeAheadCase {
    const char* what;
    std::vector<Keys> typed;
  } cases[] = {
      {"every answer at once", {{true, "yTEST.DAT\rDEF\rXYZ\rn", ""}}},
      {"erase and kill keys",
       {{true,
         "yTEX\x7fST.DAT\rQQ\x15"
         "DEF\rXYZ\rn",
         ""}}},
      {"a line finished on the terminal",
       {{true, "yTEST.", "TEST."},
        {false, "DAT\r", "Old Symbol: "},
        {false, "DEF\r", "New Symbol: "},
        {false, "XYZ\r", ""},
        {true, "n", ""}}},
  };
  const std::string secondPass =
      "\nPortfolio File : TEST.DAT\nOld Symbol: DEF\nNew Symbol: XYZ\n1\n\nAnother (y/n)? : \n";
  for (const TypeAheadCase& c : cases) {
    WriteFile("TEST.DAT", MakePortfolio({kAbc, kXyz}));
    TerminalRun run;
    StartOnTerminal(run);
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(ReadUntil(run.master, "Portfolio File : ", &run.seen)) << run.seen;
    Type(run, "TEST.DAT\rabc\rDEF\r");
    ASSERT_TRUE(ReadUntil(run.master, "Another (y/n)? : ", &run.seen)) << run.seen;
    std::size_t question = run.seen.size();
    for (const Keys& k : c.typed) {
      if (k.atQuestion) {
        ASSERT_TRUE(WaitForRawMode(run)) << c.what;
      }
      Type(run, k.keys);
      ASSERT_TRUE(ReadUntil(run.master, k.shownThen, &run.seen, question)) << c.what << run.seen;
    }
    int status = WaitForEnd(run);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what << " " << status;
    EXPECT_EQ(Shown(run.seen.substr(question)), secondPass) << c.what;
    EXPECT_EQ(ReadFile("TEST.DAT"), MakePortfolio({kXyz, kXyz})) << c.what;
    EXPECT_TRUE(SettingsAreBack(run)) << c.what;
  }
}

}  // namespace
