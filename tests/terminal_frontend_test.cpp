// kurvo in a terminal, driven as a person would: a tmux pane as the
// terminal, keys sent with send-keys, the screen read back with
// capture-pane.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/testing/temp_dir.h"
#include "tests/child_process.h"
#include "tests/image_files.h"

namespace kurvo_tests {
namespace {

class TerminalFrontendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed (Debian package tmux)";
  }
  void TearDown() override {
    if (!socket_.empty()) Tmux({"kill-server"});
  }

  std::optional<std::string> Tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {"tmux", "-L", socket_, "-f", "/dev/null"});
    return RunTool(args, {"TMUX="});
  }

  // Runs kurvo with the arguments in a pane of that size. The pane's shell
  // notes the terminal settings before and after and kurvo's exit code,
  // then stays, so that the pane can still be looked at.
  // With errorsToPane, standard error is the terminal too.
  // Each run has a tmux server of its own, on a socket no run before used:
  // kill-server returns before the server has gone, and a session started
  // meanwhile on the same socket reaches the server on its way out and
  // fails.
  // environment: NAME=VALUE words for kurvo's environment.
  void StartKurvo(const std::string& arguments, int columns, int rows, bool errorsToPane = false,
                  const std::string& environment = "") {
    // The test's folder names the test; the count, the run.
    const std::string& folder = dir_.path();
    socket_ = folder.substr(folder.rfind('/') + 1) + "-" + std::to_string(++runs_);
    const std::string script = "stty -g > before.txt; " + environment + " '" +
                               std::string(KURVO_BINARY) + "' " + arguments +
                               (errorsToPane ? "" : " 2> err.txt") +
                               "; echo $? > code.txt; stty -g > after.txt; exec sleep 60";
    ASSERT_TRUE(Tmux({"new-session", "-d", "-s", "k", "-x", std::to_string(columns), "-y",
                      std::to_string(rows), "-c", dir_.path(), "sh", "-c", script}));
  }

  std::string Pane() { return Tmux({"capture-pane", "-p", "-t", "k"}).value_or(""); }
  bool PaneShows(const std::string& text, int timeoutMilliseconds = 15000) {
    return WaitUntil(timeoutMilliseconds, [&] { return Pane().find(text) != std::string::npos; });
  }
  void Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", "k"};
    args.insert(args.end(), keys.begin(), keys.end());
    ASSERT_TRUE(Tmux(args));
  }
  std::string Code() {
    std::string code;
    WaitUntil(15000, [&] {
      code = host_testing::ReadFile(dir_.File("after.txt")).empty()
                 ? ""
                 : host_testing::ReadFile(dir_.File("code.txt"));
      return !code.empty();
    });
    return code;
  }
  // kurvo's process: the child of the pane's shell.
  pid_t KurvoPid() {
    std::string shell = Tmux({"display-message", "-p", "-t", "k", "#{pane_pid}"}).value_or("");
    std::optional<std::string> child = RunTool({"pgrep", "-P", shell.substr(0, shell.find('\n'))});
    return child ? std::atoi(child->c_str()) : -1;
  }

  std::string socket_;
  int runs_ = 0;
  host_testing::TempDir dir_;
};

// The title screen, the graphics and the quit leave the terminal as it was.
TEST_F(TerminalFrontendTest, LeavesTheTerminalAsItWas) {
  StartKurvo("--terminal", 100, 30);
  ASSERT_TRUE(PaneShows(" Kurvo ")) << Pane();
  ASSERT_TRUE(PaneShows("Hit any key to continue")) << Pane();

  // Smaller than the title screen: a blank row gives way, the text stays.
  // Until kurvo has drawn the screen again, the pane shows the old one cut
  // down, with the blank row between the frame and the prompt.
  ASSERT_TRUE(Tmux({"resize-window", "-t", "k", "-x", "80", "-y", "24"}));
  EXPECT_TRUE(WaitUntil(15000, [&] {
    const std::string pane = Pane();
    const std::size_t frameEnd = pane.find("\xe2\x95\x9d\n");  // the frame's bottom right corner
    return frameEnd != std::string::npos &&
           pane.find("Hit any key to continue", frameEnd) < pane.find('\n', frameEnd + 4);
  })) << Pane();
  EXPECT_NE(Pane().find(" Kurvo "), std::string::npos) << Pane();

  // The graphics screen: braille cells.
  Keys({"Enter"});
  ASSERT_TRUE(PaneShows("\xe2\xa0")) << Pane();
  EXPECT_EQ(Tmux({"display-message", "-p", "-t", "k", "#{alternate_on}"}), "1\n");

  // Alt-Q comes as Esc q; the closing screen waits for a key.
  Keys({"M-q"});
  ASSERT_TRUE(PaneShows("Thank you for using Kurvo.")) << Pane();
  Keys({"x"});
  EXPECT_EQ(Code(), "0\n") << Pane() << host_testing::ReadFile(dir_.File("err.txt"));
  EXPECT_EQ(host_testing::ReadFile(dir_.File("after.txt")),
            host_testing::ReadFile(dir_.File("before.txt")));
  EXPECT_EQ(Tmux({"display-message", "-p", "-t", "k", "#{alternate_on}"}), "0\n");
}

TEST_F(TerminalFrontendTest, CtrlCIsAKeyNotASignal) {
  StartKurvo("--terminal", 100, 30);
  ASSERT_TRUE(PaneShows("Hit any key to continue")) << Pane();
  Keys({"Enter"});
  ASSERT_TRUE(PaneShows("\xe2\xa0")) << Pane();
  // The command loop ends the program on it.
  Keys({"C-c"});
  EXPECT_EQ(Code(), "0\n") << Pane();
  EXPECT_EQ(host_testing::ReadFile(dir_.File("after.txt")),
            host_testing::ReadFile(dir_.File("before.txt")));
}

// Printing makes a PNG, and where it went is said once the screen is given
// back.
TEST_F(TerminalFrontendTest, PrintsToAPngAndSaysWhere) {
  StartKurvo("--terminal", 100, 30, true);
  ASSERT_TRUE(PaneShows("Hit any key to continue")) << Pane();
  Keys({"Enter"});
  ASSERT_TRUE(PaneShows("\xe2\xa0")) << Pane();
  Keys({"M-o"});
  const std::string page = dir_.File("kurvo-print-1.png");
  int width = 0;
  int height = 0;
  ASSERT_TRUE(WaitUntil(30000, [&] { return host_testing::ReadPngSize(page, &width, &height); }));
  EXPECT_EQ(width, 1920);
  // Held back while the screen is kurvo's, the message would be lost with
  // the alternate screen.
  EXPECT_EQ(Pane().find("kurvo: printed to"), std::string::npos) << Pane();
  Keys({"M-q"});
  ASSERT_TRUE(PaneShows("Thank you for using Kurvo.")) << Pane();
  Keys({"x"});
  EXPECT_EQ(Code(), "0\n");
  EXPECT_TRUE(PaneShows("kurvo: printed to " + page)) << Pane();
}

// The note of a printout saved shows at once on the terminal's last row,
// and a few seconds later the row shows the picture's again. Started in the
// home folder (as from the desktop's menu), kurvo saves in the pictures
// folder.
TEST_F(TerminalFrontendTest, APrintoutsNoteShowsAtOnceOnTheLastRow) {
  ASSERT_EQ(::mkdir(dir_.File("Bilder").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir_.File("config").c_str(), 0755), 0);
  host_testing::WriteFile(dir_.File("config/user-dirs.dirs"),
                          "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  struct Case {
    const char* name;
    std::string environment;
    std::string page;
  };
  const Case cases[] = {
      {"in a folder of its own", "", dir_.File("kurvo-print-1.png")},
      {"in the home folder",
       "HOME='" + dir_.path() + "' XDG_CONFIG_HOME='" + dir_.File("config") + "'",
       dir_.File("Bilder/kurvo-print-1.png")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartKurvo("--terminal", 100, 30, false, c.environment);
    ASSERT_TRUE(PaneShows("Hit any key to continue")) << Pane();
    Keys({"Enter"});
    ASSERT_TRUE(PaneShows("Alt+ F=FuncEdit")) << Pane();
    auto lastRow = [&] {
      const std::string pane = Pane();
      std::vector<std::string> lines;
      std::size_t start = 0;
      while (start < pane.size()) {
        const std::size_t end = std::min(pane.find('\n', start), pane.size());
        lines.push_back(pane.substr(start, end - start));
        start = end + 1;
      }
      return lines.size() == 30 ? lines.back() : std::string("(not 30 rows)");
    };
    const std::string functionLine = lastRow();
    ASSERT_NE(functionLine.find("Fcn(X) ="), std::string::npos) << Pane();
    Keys({"M-o"});
    EXPECT_TRUE(WaitUntil(30000, [&] {
      return lastRow().find("printed to " + c.page) != std::string::npos;
    })) << Pane();
    EXPECT_TRUE(host_testing::FileExists(c.page));
    EXPECT_TRUE(WaitUntil(30000, [&] { return lastRow() == functionLine; })) << Pane();
    Keys({"C-c"});
    EXPECT_EQ(Code(), "0\n") << Pane();
    EXPECT_EQ(host_testing::ReadFile(dir_.File("err.txt")), "kurvo: printed to " + c.page + "\n");
    Tmux({"kill-server"});
    for (const char* name : {"code.txt", "after.txt", "before.txt"}) {
      ::unlink(dir_.File(name).c_str());
    }
  }
}

TEST_F(TerminalFrontendTest, SignalsAndCrashesGiveTheTerminalBack) {
  struct Case {
    int signal;
    const char* code;
  };
  for (const Case& c : {Case{SIGTERM, "143\n"}, Case{SIGHUP, "129\n"}, Case{SIGSEGV, "139\n"}}) {
    StartKurvo("--terminal", 100, 30);
    ASSERT_TRUE(PaneShows("Hit any key to continue")) << Pane();
    const pid_t kurvo = KurvoPid();
    ASSERT_GT(kurvo, 0);
    ASSERT_EQ(::kill(kurvo, c.signal), 0);
    EXPECT_EQ(Code(), c.code) << strsignal(c.signal);
    EXPECT_EQ(host_testing::ReadFile(dir_.File("after.txt")),
              host_testing::ReadFile(dir_.File("before.txt")))
        << strsignal(c.signal);
    EXPECT_EQ(Tmux({"display-message", "-p", "-t", "k", "#{alternate_on}"}), "0\n")
        << strsignal(c.signal);
    Tmux({"kill-server"});
    for (const char* name : {"code.txt", "after.txt", "before.txt"}) {
      ::unlink(dir_.File(name).c_str());
    }
  }
}

// The graph's texts read as text, and the curve as braille.
TEST_F(TerminalFrontendTest, GraphReadsAsTextAndBraille) {
  // 80x24 is smaller than the VGA's 30 character rows; 120x40 larger.
  for (const std::pair<int, int>& size : {std::pair{80, 24}, std::pair{120, 40}}) {
    // Named copies, not a structured binding: the lambdas below capture them.
    const int columns = size.first;
    const int rows = size.second;
    SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
    StartKurvo("--terminal", columns, rows);
    ASSERT_TRUE(PaneShows("Hit any key to continue")) << Pane();
    Keys({"Enter"});
    ASSERT_TRUE(
        PaneShows("Alt+ F=FuncEdit P=Plot S=Scale L=coLor C=Clear O=Output M=Mode H=Help Q=Quit"))
        << Pane();
    // The editor's prompt and what is typed, as it is typed.
    Keys({"M-f"});
    ASSERT_TRUE(
        PaneShows("Operator Set: [+,-,*,/,^,Sin,Cos,Tan,Ln,Exp] . . . Hit \"Enter\" to end Edit"))
        << Pane();
    Keys({"-l", "(x/2) + Sin"});
    ASSERT_TRUE(PaneShows("Fcn(X) = (x/2) + Sin")) << Pane();
    Keys({"-l", "(x)"});
    Keys({"Enter"});
    Keys({"M-p"});
    ASSERT_TRUE(PaneShows("Fcn(X) = (x/2) + Sin(x)")) << Pane();
    ASSERT_TRUE(PaneShows("Alt+ F=FuncEdit")) << Pane();
    // The axis labels, each on a row of its own, and the curve's braille
    // cells on many rows: unbroken, it leaves no row between its ends
    // without a dot.
    auto labelsAndCurve = [&](const std::string& pane) {
      int curveRows = 0;
      bool ten = false, zero = false, minusTen = false, axisLabels = false;
      std::size_t start = 0;
      while (start < pane.size()) {
        std::size_t end = pane.find('\n', start);
        if (end == std::string::npos) end = pane.size();
        const std::string line = pane.substr(start, end - start);
        ten = ten || line.find(" 10 ") != std::string::npos;
        zero = zero || line.find("  0 ") != std::string::npos;
        minusTen = minusTen || line.find("-10 ") != std::string::npos;
        axisLabels = axisLabels || (line.find("-10") != std::string::npos &&
                                    line.find(" 0 ") != std::string::npos &&
                                    line.find(" 10") != std::string::npos);
        // Braille cells other than the axes' plain dots.
        for (std::size_t i = 0; i + 2 < line.size(); ++i) {
          if (line.compare(i, 2, "\xe2\xa3") == 0 || line.compare(i, 2, "\xe2\xa1") == 0) {
            ++curveRows;
            break;
          }
        }
        start = end + 1;
      }
      return ten && zero && minusTen && axisLabels && curveRows >= rows / 3;
    };
    EXPECT_TRUE(WaitUntil(15000, [&] { return labelsAndCurve(Pane()); })) << Pane();

    // Resized, the screen is drawn anew in the new size, texts and curve
    // as before (as long as the 80 text columns fit).
    for (const auto& [newColumns, newRows] :
         {std::pair{columns + 20, rows + 6}, std::pair{80, rows - 2}, std::pair{columns, rows}}) {
      ASSERT_TRUE(Tmux({"resize-window", "-t", "k", "-x", std::to_string(newColumns), "-y",
                        std::to_string(newRows)}));
      EXPECT_TRUE(WaitUntil(15000,
                            [&] {
                              const std::string pane = Pane();
                              return pane.find("Fcn(X) = (x/2) + Sin(x)") != std::string::npos &&
                                     pane.find("F=FuncEdit") != std::string::npos &&
                                     labelsAndCurve(pane);
                            }))
          << newColumns << "x" << newRows << "\n"
          << Pane();
    }
    Keys({"C-c"});
    EXPECT_EQ(Code(), "0\n") << Pane();
    Tmux({"kill-server"});
    for (const char* name : {"code.txt", "after.txt", "before.txt"}) {
      ::unlink(dir_.File(name).c_str());
    }
  }
}

// A recording keeps what a person saw, by the real clock.
TEST_F(TerminalFrontendTest, RecordingKeepsWhatAPersonSaw) {
  StartKurvo("--terminal --record run.apng", 100, 30);
  ASSERT_TRUE(PaneShows("Hit any key to continue")) << Pane();
  Keys({"Enter"});
  ASSERT_TRUE(PaneShows("Alt+ F=FuncEdit")) << Pane();
  Keys({"M-f"});
  ASSERT_TRUE(PaneShows("Operator Set:")) << Pane();
  Keys({"x", "Enter", "M-p"});
  ASSERT_TRUE(PaneShows("Fcn(X) = x")) << Pane();
  Keys({"M-q"});
  ASSERT_TRUE(PaneShows("Thank you for using Kurvo.")) << Pane();
  Keys({"x"});
  EXPECT_EQ(Code(), "0\n") << host_testing::ReadFile(dir_.File("err.txt"));
  Animation animation;
  std::string error;
  ASSERT_TRUE(ReadApng(host_testing::ReadFile(dir_.File("run.apng")), &animation, &error)) << error;
  // The title, the graph, the editor, the plot, the closing screen: each
  // up for a while by the clock.
  ASSERT_GE(animation.frames.size(), 5u);
  for (const AnimationFrame& frame : animation.frames) EXPECT_GT(frame.delayMilliseconds, 0);
  EXPECT_EQ(animation.frames.front().canvas.width, 720);
}

}  // namespace
}  // namespace kurvo_tests
