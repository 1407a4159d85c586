/*
 * Runs the whole program on an emulated PC against a scripted list of keys, then checks why it
 * stopped, which video mode it left, what the screen showed and what the globals hold. The fixture
 * queues the keys, starts the chosen machine and runs RunKurvo until it exits or asks for a key
 * when the script is used up. Looks at a running program go through the host's onWait hook, whose
 * argument counts key waits from zero: 0 is the title screen, 1 the first command prompt. The hook
 * is also where tests plant a Function text, because start-up clears it. The last tests call the
 * state report and the reset directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "display/adapter_detection.h"
#include "display/draw.h"
#include "display/graphics_layout.h"
#include "display/key_event.h"
#include "display/video_modes.h"
#include "editor/function_text.h"
#include "function/compiler.h"
#include "function/evaluator.h"
#include "function/scale.h"
#include "function/whole_power.h"
#include "graph/plot.h"
#include "platform/exit.h"
#include "platform/key_codes.h"
#include "platform/memory.h"
#include "platform/system_bus.h"
#include "shell/program_entry.h"
#include "shell/testing/program_harness.h"
#include "shell/testing/screen_probes.h"

namespace kurvo {
namespace {

using platform::AltKeyWord;
using platform::StopReason;
using platform::TypedKeyWord;
using test_support::BiosMode;
using test_support::StartProgram;
using test_support::TextScreen;
using test_support::WatchingHost;

// Closes the title, help and closing screens without asking for the end: its character is not Esc,
// so QuitRequested stays false.
const uint16_t kSpace = TypedKeyWord(' ');

class MainProgramTest : public ::testing::Test {
 protected:
  // Keys are appended to what host_ still holds, so a test that calls this in a loop must replace
  // host_ first, and set onWait after replacing it. A script that does not quit returns with
  // kKeysExhausted at the first wait without a key.
  platform::MachineStop Run(const char* machineList, const std::vector<uint16_t>& keys) {
    for (uint16_t key : keys) host_.AddKey(key);
    StartProgram(machineList, &host_);
    return platform::RunProgram(RunKurvo);
  }
  WatchingHost host_;
};

// Alt-Q shows the closing screen, then ends in the startup mode.
TEST_F(MainProgramTest, AltQShowsTheClosingScreen) {
  for (const auto& [machineList, startupMode] :
       {std::pair{"vga", 3}, std::pair{"hgc", 7}, std::pair{"ega-mono", 7}, std::pair{"cga", 3}}) {
    SCOPED_TRACE(machineList);
    host_ = WatchingHost{};
    TextScreen closing;
    // Wait 2 comes after the title (0) and the prompt (1), so it is the closing screen's own wait.
    // The capture has to happen here, because RunKurvo clears the screen before it returns.
    host_.onWait = [&](int wait) {
      if (wait == 2) closing = TextScreen::Capture();
    };
    const platform::MachineStop stop = Run(machineList, {kSpace, AltKeyWord('Q'), kSpace});
    EXPECT_EQ(stop.reason, StopReason::kExit);
    EXPECT_EQ(stop.exitCode, 0);
    EXPECT_TRUE(host_.keys().empty());
    EXPECT_EQ(BiosMode(), startupMode);
    ASSERT_FALSE(closing.cells.empty());
    // The text has 23 characters, which fill columns 29 to 51 of row 25.
    EXPECT_EQ(closing.Text(25, 29, 51), "Hit any key to continue");
    EXPECT_EQ(closing.Char(3, 22), 200);
  }
}

// Every key script here ends the program through its own exit; a quit test
// that missed would leave the program waiting at the next command prompt.
struct QuitCase {
  const char* name;
  std::vector<uint16_t> keys;
};

// The quit test ends the program after Alt-Q or after an Esc that closed a
// help screen.
TEST_F(MainProgramTest, QuitAfterAltQOrEscFromHelp) {
  // An Esc at the title stays in keyEvent.character, since CommandPass reads its keys into
  // commandCharacter. The loop tests for the end after a pass, so one extended key is still
  // needed: F1 and Alt-X run no command, and Alt-C leaves the character alone. At the prompt Esc
  // goes to commandCharacter instead, so that script needs Alt-Q.
  const QuitCase cases[] = {
      {"Alt-Q", {kSpace, AltKeyWord('Q'), kSpace}},
      {"start-up title closed with Esc, then F1", {platform::kEscKey, platform::kF1Key, kSpace}},
      {"start-up title closed with Esc, then Alt-X", {platform::kEscKey, AltKeyWord('X'), kSpace}},
      {"start-up title closed with Esc, then Alt-C", {platform::kEscKey, AltKeyWord('C'), kSpace}},
      {"help closed with Esc", {kSpace, AltKeyWord('H'), platform::kEscKey, kSpace}},
      {"help closed with Esc after commands",
       {kSpace, platform::kF1Key, AltKeyWord('H'), kSpace, AltKeyWord('H'), platform::kEscKey,
        kSpace}},
      {"Esc at the command prompt is a plain key",
       {kSpace, platform::kEscKey, AltKeyWord('Q'), kSpace}},
  };
  for (const QuitCase& c : cases) {
    SCOPED_TRACE(c.name);
    host_ = WatchingHost{};
    const platform::MachineStop stop = Run("vga", c.keys);
    EXPECT_EQ(stop.reason, StopReason::kExit);
    EXPECT_EQ(stop.exitCode, 0);
    // Ending a pass too early would leave keys in the queue, and ending too late would run out of
    // them and change the stop reason.
    EXPECT_TRUE(host_.keys().empty());
    EXPECT_EQ(BiosMode(), 3);
  }
}

TEST_F(MainProgramTest, PlainKeysAtThePromptAreIgnoredAndDrawNothing) {
  std::vector<std::vector<uint8_t>> planes;
  host_.onWait = [&](int wait) {
    // Wait 1 is the prompt before "a"; the six plain keys answer waits 1 to 6, so wait 7 is the
    // same prompt just before Alt-Q is read. The closing screen's wait, number 8, brings the total
    // to 9.
    if (wait == 1 || wait == 7) {
      std::vector<uint8_t> all;
      for (int p = 0; p < 4; ++p) {
        // Takes the full 64 KB of each of the four planes, so a change outside the visible picture
        // would show up too.
        const uint8_t* plane = platform::CurrentMachine().bus().Plane(p);
        all.insert(all.end(), plane, plane + 0x10000);
      }
      planes.push_back(all);
    }
  };
  const platform::MachineStop stop = Run(
      "vga", {kSpace, TypedKeyWord('a'), TypedKeyWord('1'), platform::kEnterKey, platform::kEscKey,
              platform::kBackspaceKey, platform::kTabKey, AltKeyWord('Q'), kSpace});
  EXPECT_EQ(stop.reason, StopReason::kExit);
  EXPECT_TRUE(host_.keys().empty());
  EXPECT_EQ(host_.keyWaits(), 9);
  ASSERT_EQ(planes.size(), 2u);
  EXPECT_TRUE(planes[0] == planes[1]);
}

TEST_F(MainProgramTest, CtrlCAndCtrlBreakEndAtOnceInGraphicsMode) {
  for (uint16_t key : {platform::kCtrlCKey, platform::kCtrlBreakKey}) {
    SCOPED_TRACE(key);
    // The run leaves its last key unread, and on a reused host that key would come first in the
    // next script.
    host_ = WatchingHost{};
    const platform::MachineStop stop = Run("vga", {kSpace, TypedKeyWord('a'), key, kSpace});
    EXPECT_EQ(stop.reason, StopReason::kExit);
    EXPECT_EQ(stop.exitCode, 0);
    // The remaining key is the space that would have closed the closing screen. Mode 18 and
    // graphicsActive show that RunKurvo's own ending, which sets the startup mode, did not run
    // either.
    EXPECT_EQ(host_.keys().size(), 1u) << "no closing screen";
    EXPECT_EQ(BiosMode(), 18);
    EXPECT_TRUE(graphicsActive);
  }
}

// Help closed with a key other than Esc returns to graphics, the Function
// text kept.
TEST_F(MainProgramTest, HelpClosedReturnsToGraphics) {
  const std::string formula = "(x/2) + Sin(x) ";
  host_.onWait = [&](int wait) {
    // Set at the first prompt, after RunKurvo has cleared the text; an assignment before Run would
    // be lost.
    if (wait == 1) functionText.Assign(formula);
  };
  const platform::MachineStop stop = Run("vga", {kSpace, AltKeyWord('H'), kSpace});
  EXPECT_EQ(stop.reason, StopReason::kKeysExhausted);
  // The title, the prompt, the help screen, and the prompt again, where the script has run out.
  EXPECT_EQ(host_.keyWaits(), 4);
  EXPECT_EQ(BiosMode(), 18);
  EXPECT_TRUE(graphicsActive);
  EXPECT_EQ(functionText.view(), formula);
  EXPECT_EQ(scale, 10);
}

TEST_F(MainProgramTest, MonochromeAdapterRunsInTextMode) {
  const platform::MachineStop stop =
      Run("mda", {kSpace, platform::kF1Key, AltKeyWord('Q'), kSpace});
  EXPECT_EQ(stop.reason, StopReason::kExit);
  EXPECT_EQ(stop.exitCode, 0);
  EXPECT_TRUE(host_.keys().empty());
  EXPECT_EQ(host_.delayedMilliseconds(), 3000);
  EXPECT_EQ(BiosMode(), 7);
}

// The cell at (column, row) of the mode 6 screen holds the ROM glyph of c.
bool CgaCellShows(int column, int row, char c) {
  for (int b = 0; b < 8; ++b) {
    const int y = 8 * (row - 1) + b;
    const uint16_t offset = CgaByteOffset(column - 1, y);
    // A glyph takes 8 bytes, one per scan line: "A" (65) begins 520 bytes into the font. The cast
    // to uint8_t keeps codes above 127 from becoming negative offsets.
    const uint8_t glyph = platform::PeekByte(
        platform::kRomFontSegment,
        static_cast<uint16_t>(platform::kRomFontOffset + 8 * static_cast<uint8_t>(c) + b));
    if (platform::PeekByte(0xB800, offset) != glyph) return false;
  }
  return true;
}

// The status line, and the Function line cut to 68 columns with the cursor
// at its column 10.
TEST_F(MainProgramTest, CommandPassDrawsStatusAndFunctionLines) {
  std::string formula;
  // 70 letters are more than the line can hold, and the running alphabet makes a text shifted by a
  // column mismatch.
  for (int i = 0; i < 70; ++i) formula.push_back(static_cast<char>('a' + i % 26));
  const std::string status =
      "Alt+ F=FuncEdit P=Plot S=Scale L=coLor C=Clear O=Output M=Mode H=Help Q=Quit    ";
  // The label takes 9 of the 68 columns, which leaves 59 for the formula.
  const std::string functionLine = "Fcn(X) = " + formula.substr(0, 59);
  std::vector<std::string> mismatches;
  TextCursor cursorAtWait;
  host_.onWait = [&](int wait) {
    // At the title screen the start-up clear is over and the first pass has not drawn yet, so that
    // pass shows this text.
    if (wait == 0) functionText.Assign(formula);
    if (wait != 1) return;
    cursorAtWait = textCursor;
    for (int column = 1; column <= 80; ++column) {
      if (!CgaCellShows(column, 1, status[column - 1]))
        mismatches.push_back("status " + std::to_string(column));
    }
    for (int column = 1; column <= 68; ++column) {
      if (!CgaCellShows(column, 25, functionLine[column - 1])) {
        mismatches.push_back("function line " + std::to_string(column));
      }
    }
  };
  Run("cga", {kSpace});
  EXPECT_TRUE(mismatches.empty()) << (mismatches.empty() ? "" : mismatches.front());
  EXPECT_EQ(cursorAtWait.column, 10);
  EXPECT_EQ(cursorAtWait.row, 25);
}

// A short Function text is padded with blanks to column 68; what lies beyond
// is left alone.
TEST_F(MainProgramTest, FunctionLineIsPaddedTo68Columns) {
  // Fills the cell's 8 scan lines on row 25 with set pixels, so that a blank found there later
  // must have been drawn.
  const auto ink = [](int column) {
    for (int y = 192; y < 200; ++y) {
      platform::PokeByte(0xB800, CgaByteOffset(column - 1, y), 0xFF);
    }
  };
  bool padded = false;
  host_.onWait = [&](int wait) {
    if (wait == 1) {  // the first command prompt; F1 makes the pass run again
      functionText.Assign("x");
      for (int column : {20, 68, 69}) ink(column);
    }
    if (wait == 2) {
      // The second pass has written "x" after the label and blanks up to column 68, wiping the ink
      // at 20 and 68. Column 69 must still be solid. The flag stays false if this wait is never
      // reached.
      padded = CgaCellShows(10, 25, 'x') && CgaCellShows(20, 25, ' ') &&
               CgaCellShows(68, 25, ' ') && !CgaCellShows(69, 25, ' ');
    }
  };
  Run("cga", {kSpace, platform::kF1Key});
  EXPECT_TRUE(padded);
}

// Flattens the report into one "name=value" line per value, in the order written, with the names
// of the open objects joined by dots in front.
class RecordingWriter : public StateWriter {
 public:
  void Number(std::string_view name, int64_t value) override {
    entries.push_back(prefix + std::string(name) + "=" + std::to_string(value));
  }
  void Boolean(std::string_view name, bool value) override {
    entries.push_back(prefix + std::string(name) + "=" + (value ? "true" : "false"));
  }
  void Text(std::string_view name, std::string_view value) override {
    entries.push_back(prefix + std::string(name) + "=\"" + std::string(value) + "\"");
  }
  void BeginObject(std::string_view name) override { prefix += std::string(name) + "."; }
  // Drops the last name by searching for the dot before the final one: "a.b." becomes "a.". With a
  // single name, "geometry.", none is found, and npos + 1 wraps to 0, which leaves the prefix
  // empty.
  void EndObject() override { prefix = prefix.substr(0, prefix.rfind('.', prefix.size() - 2) + 1); }

  std::vector<std::string> entries;
  std::string prefix;
};

TEST_F(MainProgramTest, StateReportNamesEveryPieceOfProgramState) {
  Run("vga", {kSpace});
  functionText.Assign("x ");
  RecordingWriter writer;
  ReportProgramState(writer);
  // The order counts as well as the values. Character 32 is the space that closed the title, the
  // cursor is where CommandPass left it after the 9-column label on row 30, and attribute 30 is
  // background 1 * 16 + foreground 14.
  const std::vector<std::string> expected = {
      "scale=10",
      "functionText=\"x \"",
      "textPosition=1",
      "keyEvent.character=32",
      "keyEvent.scanCode=0",
      "adapterCode=5",
      "geometry.mode=18",
      "geometry.videoSegment=40960",
      "geometry.textColumns=80",
      "geometry.textRows=30",
      "geometry.charHeight=16",
      "geometry.pixelHeight=480",
      "geometry.pixelWidth=640",
      "geometry.leftMargin=72",
      "geometry.originX=356",
      "geometry.originY=229",
      "geometry.xTickSpacing=16",
      "geometry.yTickSpacing=16",
      "colours.foreground=14",
      "colours.background=1",
      "colours.textAttribute=30",
      "graphicsActive=true",
      "textCursor.column=10",
      "textCursor.row=30",
      "compileOk=false",
      "usesX=false",
  };
  EXPECT_EQ(writer.entries, expected);
  // An object begun but not ended would leave its name here.
  EXPECT_EQ(writer.prefix, "");
}

TEST_F(MainProgramTest, ResetProgramStatePutsBackTheStartValues) {
  Run("cga", {kSpace, AltKeyWord('Q'), kSpace});
  // What a plot of a long power and a test's observer leave behind: a
  // Compiled function, the checkpoints of the long product, another
  // evaluator in the plotting pass.
  CompileFunction("1.00001^(x*1000000)");
  ASSERT_TRUE(compileOk);
  const platform::Real base = platform::Real::FromDouble(1.00001);
  RaiseToWholePower(base, 4000000);
  // The counter adds up over calls, so a second equal call that began at the first step would
  // bring it to twice this number. Staying below that shows the call resumed from a checkpoint.
  const int64_t fromTheFirstStep = wholePowerIterations;
  ASSERT_GT(fromTheFirstStep, 65536);  // long enough to keep checkpoints
  RaiseToWholePower(base, 4000000);
  ASSERT_LT(wholePowerIterations, 2 * fromTheFirstStep);  // resumed from one
  plotEvaluator = [](const EvaluationNode*, platform::Real) { return platform::Real(7); };
  ResetProgramState();
  EXPECT_EQ(plotEvaluator, &EvaluateFunction);
  EXPECT_FALSE(compileOk);
  EXPECT_EQ(compiledFunction.head, nullptr);
  EXPECT_EQ(wholePowerIterations, 0);
  RaiseToWholePower(base, 4000000);
  // With the counter back at 0, the same power must cost the full first count again; a surviving
  // checkpoint would make it smaller.
  EXPECT_EQ(wholePowerIterations, fromTheFirstStep);  // no checkpoint kept

  EXPECT_EQ(adapterCode, 0);
  EXPECT_FALSE(cgaFlag);
  EXPECT_FALSE(graphicsActive);
  EXPECT_EQ(geometry.mode, ScreenGeometry{}.mode);
  EXPECT_EQ(colours.textAttribute, 0x1E);
  EXPECT_EQ(textCursor.column, 1);
  EXPECT_EQ(keyEvent.character, 0);
  EXPECT_EQ(functionText.length, 0);
  EXPECT_EQ(textPosition, 1);
  EXPECT_EQ(scale, 10);
}

}  // namespace
}  // namespace kurvo
