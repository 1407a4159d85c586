// kurvo's outputs at their edges, through the built executable: names that
// stand for descriptors, files kurvo may not write, closed standard
// descriptors, standard output shared or a terminal, long names in
// messages.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "host/testing/json_reader.h"
#include "host/testing/temp_dir.h"
#include "tests/kurvo_process.h"

namespace kurvo_tests {
namespace {

const std::string kPng = "\x89PNG\r\n\x1a\n";
constexpr char kTryHelp[] = "Try 'kurvo --help' for more information.\n";

class OutputsTest : public ::testing::Test {
 protected:
  std::string File(const std::string& name) const { return dir_.File(name); }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  ProcessResult Run(const std::vector<std::string>& args) {
    return RunKurvoProcess(args, dir_.path());
  }

  host_testing::TempDir dir_;
};

bool IsStateDump(const std::string& text) {
  host_testing::JsonValue dump;
  std::string error;
  return host_testing::ParseJson(text, &dump, &error) && dump.Find("end") != nullptr;
}

// A name that stands for one of kurvo's descriptors is written through it
// where it stands: what a shell wrote there before and writes after stays,
// in order, as a redirection to that descriptor would leave it.
TEST_F(OutputsTest, ADescriptorsNameIsWrittenWhereItStands) {
  for (const std::string name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "link"}) {
    for (bool appending : {true, false}) {
      const std::string where = name + (appending ? " (>>)" : " (shared)");
      std::filesystem::remove(File("link"));
      std::filesystem::create_symlink("/dev/stdout", File("link"));
      const std::string log = File("log");
      host_testing::WriteFile(log, "keep\n");
      const int fd = ::open(log.c_str(), appending ? O_WRONLY | O_APPEND : O_WRONLY);
      ASSERT_GE(fd, 0);
      if (!appending) {
        ASSERT_EQ(::lseek(fd, 0, SEEK_END), 5);
      }
      KurvoLaunch launch;
      launch.args = {"--keys", "Enter", "--dump", name == "link" ? File("link") : name};
      launch.workDir = dir_.path();
      launch.descriptors[1] = fd;
      ProcessResult result = LaunchKurvo(launch);
      ASSERT_EQ(::write(fd, "after\n", 6), 6);
      ::close(fd);
      EXPECT_EQ(result.exitCode, 0) << where << ": " << result.err;
      const std::string written = host_testing::ReadFile(log);
      ASSERT_TRUE(written.starts_with("keep\n")) << where;
      ASSERT_TRUE(written.ends_with("after\n")) << where;
      EXPECT_TRUE(IsStateDump(written.substr(5, written.size() - 11))) << where;
      EXPECT_TRUE(std::filesystem::is_symlink(File("link"))) << where;
      EXPECT_EQ(Names(), (std::set<std::string>{"link", "log"})) << where;
    }
  }
}

// Only what cp would write is written: a file without write permission is
// refused even in a folder that would let it be replaced; a file with
// another name (a hard link) is written in place for both.
TEST_F(OutputsTest, OnlyAFileTheUserMayWriteIsWritten) {
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);
  host_testing::WriteFile(File("locked.json"), "old");
  ASSERT_EQ(::chmod(File("locked.json").c_str(), 0444), 0);
  host_testing::WriteFile(File("shared.json"), "old");
  ASSERT_EQ(::chmod(File("shared.json").c_str(), 0666), 0);
  ASSERT_EQ(::link(File("shared.json").c_str(), File("other.json").c_str()), 0);
  KurvoLaunch launch;
  launch.workDir = dir_.path();
  if (::geteuid() == 0) {
    // Permission bits do not stop root: kurvo runs as nobody, from a copy
    // in the test's folder, which nobody can reach where the build cannot.
    struct passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "the test runs as root, and there is no user nobody";
    launch.uid = static_cast<int>(nobody->pw_uid);
    launch.binary = File("kurvo");
    std::filesystem::copy_file(KURVO_BINARY, launch.binary);
    ASSERT_EQ(::chmod(launch.binary.c_str(), 0755), 0);
    for (std::string folder = dir_.path(); folder != "/";
         folder = std::filesystem::path(folder).parent_path().string()) {
      if (::access(folder.c_str(), F_OK) == 0) {
        struct stat info;
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        if ((info.st_mode & S_IXOTH) == 0) GTEST_SKIP() << folder << " is closed to nobody";
      }
    }
  }
  launch.args = {"--keys", "", "--dump", "locked.json"};
  ProcessResult refused = LaunchKurvo(launch);
  EXPECT_EQ(refused.exitCode, 1) << refused.err;
  EXPECT_EQ(refused.err, "kurvo: cannot write the state dump locked.json: Permission denied\n");
  EXPECT_EQ(host_testing::ReadFile(File("locked.json")), "old");

  launch.args = {"--keys", "", "--dump", "shared.json"};
  ProcessResult shared = LaunchKurvo(launch);
  EXPECT_EQ(shared.exitCode, 0) << shared.err;
  EXPECT_TRUE(IsStateDump(host_testing::ReadFile(File("other.json"))));
  std::set<std::string> names = {"locked.json", "other.json", "shared.json"};
  if (!launch.binary.empty()) names.insert("kurvo");
  EXPECT_EQ(Names(), names);
}

// A link that leads nowhere it can be followed (a loop) is refused, and
// nothing is written.
TEST_F(OutputsTest, ALinkThatCannotBeFollowedIsRefused) {
  std::filesystem::create_symlink("b.json", File("a.json"));
  std::filesystem::create_symlink("a.json", File("b.json"));
  ProcessResult result = Run({"--keys", "", "--dump", "a.json"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err,
            "kurvo: cannot write the state dump a.json: Too many levels of symbolic links\n");
  EXPECT_EQ(Names(), (std::set<std::string>{"a.json", "b.json"}));
}

// With descriptor 0, 1 or 2 closed when kurvo starts, no file of kurvo's
// takes its place: "-" then names a closed descriptor, and fails.
TEST_F(OutputsTest, AClosedStandardDescriptorStaysClosedToOutputs) {
  struct Case {
    int closed;
    std::vector<std::string> args;
    int exitCode;
    std::string err;  // "" when standard error is the one closed
  };
  const Case cases[] = {
      {1,
       {"--keys", "Enter", "--printer", "raw.bin", "--screenshot", "-"},
       1,
       "kurvo: cannot write the screenshot to standard output: Bad file descriptor\n"},
      {1,
       {"--keys", "Enter", "--printer", "raw.bin", "--dump", "/dev/stdout"},
       1,
       "kurvo: cannot write the state dump /dev/stdout: Bad file descriptor\n"},
      {0,
       {"--keys-file", "-", "--printer", "raw.bin"},
       2,
       std::string("kurvo: cannot read the key script from standard input: Bad file "
                   "descriptor\n") +
           kTryHelp},
      {2, {"--keys", "Enter", "--printer", "raw.bin", "--dump", "-"}, 0, ""},
  };
  for (const Case& c : cases) {
    const std::string where = "descriptor " + std::to_string(c.closed) + " " + c.args.back();
    std::filesystem::remove(File("raw.bin"));
    KurvoLaunch launch;
    launch.args = c.args;
    launch.workDir = dir_.path();
    launch.descriptors[c.closed] = KurvoLaunch::kClosed;
    ProcessResult result = LaunchKurvo(launch);
    EXPECT_EQ(result.exitCode, c.exitCode) << where << ": " << result.err;
    if (c.closed != 2) {
      EXPECT_EQ(result.err, c.err) << where;
    } else {
      EXPECT_TRUE(IsStateDump(result.out)) << where;
    }
    // The printer file holds only what the printer was sent: nothing.
    EXPECT_EQ(host_testing::ReadFile(File("raw.bin")), "") << where;
  }
}

// Every pair of outputs that would both write to standard output is a
// usage error before anything runs, the key script's tokens included.
TEST_F(OutputsTest, OneOutputAtMostWritesToStandardOutput) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--keys", "snap:-", "--screenshot", "-"},
       "--screenshot - and key script token 1 'snap:-' cannot both write to standard output"},
      {{"--keys", "Enter snap:-", "--printer", "-"},
       "--printer - and key script token 2 'snap:-' cannot both write to standard output"},
      {{"--keys", "snap:-", "--record", "-"},
       "--record - and key script token 1 'snap:-' cannot both write to standard output"},
      {{"--keys", "snap:- Enter snap:-"},
       "key script token 1 'snap:-' and key script token 3 'snap:-' cannot both write to "
       "standard output"},
      {{"--keys", "dump:-", "--dump", "-"},
       "--dump - and key script token 1 'dump:-' cannot both write to standard output"},
      {{"--keys", "dump:- Enter dump:-"},
       "key script token 1 'dump:-' and key script token 3 'dump:-' cannot both write to "
       "standard output"},
      {{"--keys", "snap:- dump:-"},
       "key script token 1 'snap:-' and key script token 2 'dump:-' cannot both write to "
       "standard output"},
  };
  for (const Case& c : cases) {
    ProcessResult result = Run(c.args);
    EXPECT_EQ(result.exitCode, 2) << c.message;
    EXPECT_EQ(result.err, "kurvo: " + c.message + "\n" + kTryHelp);
    EXPECT_EQ(result.out, "") << c.message;
  }
  ProcessResult one = Run({"--keys", "Enter snap:- snap:s.png", "--dump", "d.json"});
  EXPECT_EQ(one.exitCode, 0) << one.err;
  EXPECT_TRUE(one.out.starts_with(kPng));
}

// A picture or recording is not written to a terminal, and in a run in the
// terminal no output goes to standard output, which shows the screen.
TEST_F(OutputsTest, NoPictureGoesToATerminal) {
  struct Case {
    std::vector<std::string> args;
    bool inputIsTerminal;
    std::string message;  // "" for a run that goes on
  };
  const Case cases[] = {
      {{"--keys", "", "--screenshot", "-"}, false, "not writing a PNG picture to a terminal"},
      {{"--keys", "Enter snap:-"}, false, "not writing a PNG picture to a terminal"},
      {{"--plot", "x", "-o", "-"}, false, "not writing a PNG picture to a terminal"},
      {{"--keys", "", "--record", "-"}, false, "not writing a PNG recording to a terminal"},
      {{"--keys", "", "--printer", "-"}, false, ""},
      {{"--terminal", "--dump", "-"},
       true,
       "--dump - writes to standard output, which shows the screen in a terminal run"},
      {{"--terminal", "--record", "-", "--terminal-graphics", "blocks"},
       true,
       "not writing a PNG recording to a terminal"},
  };
  for (const Case& c : cases) {
    int master = -1;
    int terminal = -1;
    ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    KurvoLaunch launch;
    launch.args = c.args;
    launch.workDir = dir_.path();
    launch.descriptors[1] = terminal;
    if (c.inputIsTerminal) launch.descriptors[0] = terminal;
    ProcessResult result = LaunchKurvo(launch);
    ::close(terminal);
    std::string shown;
    char bytes[4096];
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = ::read(master, bytes, sizeof bytes)) > 0;) shown.append(bytes, n);
    ::close(master);
    if (c.message.empty()) {
      EXPECT_EQ(result.exitCode, 0) << c.args.back() << ": " << result.err;
    } else {
      EXPECT_EQ(result.exitCode, 2) << c.message;
      EXPECT_EQ(result.err, "kurvo: " + c.message + "\n" + kTryHelp);
      EXPECT_EQ(shown.find("PNG"), std::string::npos) << c.message;
    }
  }
}

// However long the name, the argument or the token, a message quotes
// about 40 bytes of it and stays one short line.
TEST_F(OutputsTest, MessagesQuoteAboutFortyBytesOfAnInput) {
  const std::string longName = "no-such-folder/" + std::string(2000, 'n') + ".png";
  const std::string longWord(2000, 'w');
  struct Case {
    std::vector<std::string> args;
    int exitCode;
  };
  const Case cases[] = {
      {{"--keys", "Enter snap:" + longName}, 1},
      {{"--keys", "", "--screenshot", longName}, 1},
      {{"--keys", "", "--dump", longName}, 1},
      {{"--keys", "", "--record", longName}, 1},
      {{"--keys", "", "--printer", "no-such-folder/" + longWord + ".prn"}, 2},
      {{"--keys", "Enter Alt-O", "--printer", longName}, 1},
      {{"--keys-file", longName}, 2},
      {{"--keys", "snap:" + longWord}, 2},
      {{"--keys", longWord}, 2},
      {{"--screenshot", longWord, "--keys", ""}, 2},
      {{"--machine", longWord}, 2},
      {{"--machine", "vga+" + longWord}, 2},
      {{"--" + longWord}, 2},
      {{longWord}, 2},
      {{"--zoom", longWord}, 2},
      {{"--crop", longWord}, 2},
      {{"--keys", "", "--" + longWord + "=x"}, 2},
      {{"--keys", "Enter Alt-Q Enter snap:" + longName}, 0},
  };
  for (const Case& c : cases) {
    const std::string where = c.args[0] + " " + (c.args.size() > 1 ? c.args[1].substr(0, 30) : "");
    ProcessResult result = Run(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << where << ": " << result.err.substr(0, 300);
    std::string message = result.err;
    if (message.ends_with(kTryHelp)) message.resize(message.size() - std::string(kTryHelp).size());
    EXPECT_FALSE(message.empty()) << where;
    EXPECT_EQ(message.find('\n'), message.size() - 1) << where << ": " << message.substr(0, 300);
    EXPECT_LT(message.size(), 200u) << where << ": " << message.substr(0, 300);
    EXPECT_NE(message.find("..."), std::string::npos) << where << ": " << message.substr(0, 300);
  }
}

}  // namespace
}  // namespace kurvo_tests
