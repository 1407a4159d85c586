// kurvo in a terminal, driven as a person would: a tmux pane as the
// terminal, keys sent with send-keys, the screen read back with
// capture-pane.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/testing/temp_dir.h"
#include "tests/child_process.h"
#include "tests/image_files.h"

namespace kurvo_tests {
namespace {

// A word of a pane: a run of letters, digits and signs (ASCII), with the
// cell it begins in; « and », the marks of a text cut, are words of their
// own. Blanks, braille, blocks and lines part them.
struct PaneWord {
  std::string text;
  int row = 0;
  int column = 0;
  bool markBefore = false;  // a mark right before it, or right after
  bool markAfter = false;
};

std::vector<PaneWord> WordsOf(const std::string& pane) {
  std::vector<PaneWord> words;
  int row = 0, column = 0;
  bool inWord = false;
  bool markJustBefore = false;
  for (std::size_t i = 0; i < pane.size();) {
    const auto lead = static_cast<unsigned char>(pane[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    const std::string character = pane.substr(i, length);
    i += length;
    if (character == "\n") {
      ++row;
      column = 0;
      inWord = markJustBefore = false;
      continue;
    }
    const bool mark = character == "\u00ab" || character == "\u00bb";
    if (mark) {
      if (inWord && character == "\u00bb") words.back().markAfter = true;
      words.push_back({character, row, column});
      inWord = false;
      markJustBefore = character == "\u00ab";
    } else if (length == 1 && lead > 0x20 && lead < 0x7F) {
      if (!inWord) {
        words.push_back({"", row, column});
        words.back().markBefore = markJustBefore;
      }
      words.back().text += character;
      inWord = true;
      markJustBefore = false;
    } else {
      inWord = markJustBefore = false;
    }
    ++column;
  }
  return words;
}

bool NumberCharacter(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// Where a pane of that size shows the screen: its text rows on terminal
// rows, its character columns on terminal columns.
struct Place {
  bool graphics = true;  // else a text screen, its cells one for one
  int columns = 80;      // the pane's
  int rows = 24;
  int boxColumns() const { return std::min(columns, 80); }
  int boxRows() const { return std::min({rows, (boxColumns() * 3 + 4) / 8, 30}); }
  int top() const { return (rows - boxRows()) / 2; }
  int left() const { return (columns - boxColumns()) / 2; }
};

// The screen's words, from a pane where the screen's characters show one
// for one (graphics screens in the middle of a 100x40 pane, text screens
// from its top left), at their character row and column.
std::vector<PaneWord> ScreenWords(const std::string& widePane, bool graphics) {
  const Place wide{graphics, 100, 40};
  std::vector<PaneWord> words = WordsOf(widePane);
  for (PaneWord& word : words) {
    if (graphics) {
      word.row -= wide.top();
      word.column -= wide.left();
    }
  }
  return words;
}

// What in the pane is no text of the screen at its place: a word that is
// not one of the screen's (or a part of one a mark stands beside, never a
// number cut), on another row, out of the order of its row, or far from
// where it is on the screen. Empty when all is well.
std::string Misplaced(const std::string& pane, const std::vector<PaneWord>& screen,
                      const Place& place) {
  const std::vector<PaneWord> words = WordsOf(pane);
  auto matches = [&](const PaneWord& word, const PaneWord& own) {
    if (word.text == own.text) return true;
    const std::size_t n = word.text.size();
    if (n >= own.text.size()) return false;
    // Cut: the mark stands where the rest is, and no number is cut.
    if (word.markAfter && own.text.compare(0, n, word.text) == 0) {
      const char last = word.text.back(), next = own.text[n];
      return !(NumberCharacter(next) && (NumberCharacter(last) || last == '-'));
    }
    if (word.markBefore && own.text.compare(own.text.size() - n, n, word.text) == 0) {
      const char first = word.text.front(), before = own.text[own.text.size() - n - 1];
      return !(NumberCharacter(first) && (NumberCharacter(before) || before == '-'));
    }
    return false;
  };
  auto nearRow = [&](const PaneWord& word, const PaneWord& own) {
    if (!place.graphics) return true;  // text rows are left out, not moved
    const int expected = place.top() + (own.row * 16 + 4) * place.boxRows() / 480;
    return std::abs(word.row - expected) <= 1;
  };
  auto nearColumn = [&](const PaneWord& word, const PaneWord& own) {
    if (!place.graphics) return word.column == own.column;
    const int expected = place.left() + own.column * place.boxColumns() / 80;
    return std::abs(word.column - expected) <= 80 - place.boxColumns() + 2;
  };
  int lastScreenRow = -1;
  for (int row = 0; row < place.rows; ++row) {
    std::vector<const PaneWord*> rowWords;
    for (const PaneWord& word : words) {
      if (word.row == row && word.text != "\u00ab" && word.text != "\u00bb") {
        rowWords.push_back(&word);
      }
    }
    if (rowWords.empty()) continue;
    // One row of the screen holds them all, in their order.
    bool found = false;
    for (int screenRow = 0; screenRow < 30 && !found; ++screenRow) {
      if (!place.graphics && screenRow <= lastScreenRow) continue;
      std::size_t next = 0;
      for (const PaneWord& own : screen) {
        if (next == rowWords.size()) break;
        if (own.row != screenRow) continue;
        const PaneWord& word = *rowWords[next];
        if (matches(word, own) && nearRow(word, own) && nearColumn(word, own)) ++next;
      }
      if (next == rowWords.size()) {
        found = true;
        lastScreenRow = screenRow;
      }
    }
    if (!found) {
      std::string line;
      for (const PaneWord* word : rowWords) line += " '" + word->text + "'";
      return "row " + std::to_string(row) + ":" + line;
    }
  }
  return "";
}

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

// Narrow and short panes (a split window, a small laptop screen) show no
// text that is not on the screen: every word in the pane is one of the
// screen's own at its place, or shown cut with a mark, never a number cut.
// The screen's own words are read where every character has a cell of its
// own, in a pane of 100x40; the pane is resized to each size and kurvo
// draws the screen again.
class NarrowPaneTest : public TerminalFrontendTest, public ::testing::WithParamInterface<int> {};

TEST_P(NarrowPaneTest, EveryWordIsOneOfTheScreensAtItsPlace) {
  const int rows = GetParam();
  struct State {
    const char* name;
    bool graphics;
    std::vector<std::string> keys;   // from the state before
    const char* wideSign;            // the wide pane shows the state whole
    std::vector<const char*> shown;  // what every narrow size shows too
  };
  const State states[] = {
      {"the title", false, {}, "Hit any key to continue", {"Hit any key"}},
      {"the plot",
       true,
       {"Enter", "M-f", "-l", "(x/2) + Sin(x)", "Enter", "M-p"},
       "Alt+ F=FuncEdit P=Plot S=Scale L=coLor C=Clear O=Output M=Mode H=Help Q=Quit",
       {"Alt+ F=FuncEdit", "Fcn(X) = (x/2) + Sin(x)"}},
      {"the editor",
       true,
       {"M-f"},
       "Operator Set: [+,-,*,/,^,Sin,Cos,Tan,Ln,Exp] . . . Hit \"Enter\" to end Edit",
       {"[+,-,*,/,^,Sin,Cos,Tan,Ln,Exp]", "Fcn(X) = (x/2) + Sin(x)"}},
  };
  StartKurvo("--terminal --terminal-graphics braille", 100, 40);
  for (const State& state : states) {
    SCOPED_TRACE(state.name);
    ASSERT_TRUE(Tmux({"resize-window", "-t", "k", "-x", "100", "-y", "40"}));
    for (const std::string& key : state.keys) {
      if (key == "-l") continue;
      if (&key != state.keys.data() && *(&key - 1) == "-l") {
        Keys({"-l", key});
      } else {
        Keys({key});
      }
    }
    std::string wide;
    ASSERT_TRUE(WaitUntil(15000, [&] {
      wide = Pane();
      return wide.find(state.wideSign) != std::string::npos &&
             (!state.graphics || wide.find("Fcn(X) = (x/2) + Sin(x)") != std::string::npos);
    })) << wide;
    const std::vector<PaneWord> screen = ScreenWords(wide, state.graphics);
    for (int columns : {79, 70, 60, 50, 40}) {
      SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
      ASSERT_TRUE(Tmux(
          {"resize-window", "-t", "k", "-x", std::to_string(columns), "-y", std::to_string(rows)}));
      const Place place{state.graphics, columns, rows};
      std::string pane, misplaced;
      EXPECT_TRUE(WaitUntil(15000,
                            [&] {
                              pane = Pane();
                              misplaced = Misplaced(pane, screen, place);
                              bool shown = misplaced.empty();
                              for (const char* text : state.shown)
                                shown = shown && pane.find(text) != std::string::npos;
                              return shown;
                            }))
          << misplaced << "\n"
          << pane;
    }
  }
  Keys({"C-c"});
  EXPECT_EQ(Code(), "0\n") << Pane();
}

INSTANTIATE_TEST_SUITE_P(Panes, NarrowPaneTest, ::testing::Values(24, 20, 16, 12),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param) + "Rows";
                         });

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
