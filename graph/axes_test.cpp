/*
 * Checks the frame by reading back lit pixels and shown text, and the two commands by the state
 * they leave. FrameTest draws the standard frame in four screen setups and compares dots, ticks
 * and labels with places worked out from each case's numbers. The command tests take a snapshot of
 * a freshly drawn frame and expect the same video memory after the command. Screen, scale and
 * Function text are shared program state, so each test starts its screen before it draws.
 */
#include "graph/axes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display/draw.h"
#include "display/video_modes.h"
#include "editor/function_text.h"
#include "function/scale.h"
#include "platform/exit.h"
#include "platform/key_codes.h"
#include "platform/memory.h"
#include "shell/testing/program_harness.h"
#include "shell/testing/screen_probes.h"

namespace kurvo {
namespace {

using test_support::LitColumns;
using test_support::ScreenSetup;
using test_support::ShownText;
using test_support::StartScreen;

// Includes `to` when a step lands on it: Range(72, 628, 4) holds 140 values, 72 and 628 among
// them.
std::vector<int> Range(int from, int to, int step) {
  std::vector<int> values;
  for (int v = from; v <= to; v += step) values.push_back(v);
  return values;
}

// A text row of blanks with labels placed from their start columns.
struct Label {
  // Counted from 1, as text columns are on the screen.
  int column;
  std::string text;
};
std::string RowWith(int width, const std::vector<Label>& labels) {
  std::string row(static_cast<std::size_t>(width), ' ');
  // Each label overwrites as many blanks as it has characters, so the row keeps its width as long
  // as the label fits in it.
  for (const Label& l : labels)
    row.replace(static_cast<std::size_t>(l.column - 1), l.text.size(), l.text);
  return row;
}

// The lit pixels of pixel column x between two rows, both included.
std::vector<int> LitRows(int x, int top, int bottom) {
  std::vector<int> rows;
  for (int y = top; y <= bottom; ++y) {
    if (test_support::Lit(x, y)) rows.push_back(y);
  }
  return rows;
}

// The frame of each graphics mode at Scale 10, as the geometry places it.
struct FrameCase {
  ScreenSetup setup;
  // The last row of the plotting area, from which the bottom ticks hang.
  int bottom;
  int originY;
  // Pixels from one tick to the next; a label comes every ten of them.
  int xTick;
  int yTick;
  int labelRow;              // text row of the bottom labels
  int bottomLabelColumn[3];  // start columns of "-10", "0", "10"
  int leftLabelRow[3];       // text rows of "10", "0", "-10"
};

class FrameTest : public ::testing::TestWithParam<FrameCase> {
 protected:
  void SetUp() override {
    StartScreen(GetParam().setup, host_);
    DrawStandardAxes();
  }
  platform::ScriptedHost host_;
};

TEST_P(FrameTest, DrawsDottedAxes) {
  const FrameCase& c = GetParam();
  // x axis: one pixel in four from the left edge to the right edge; the
  // only other thing on its row right of the left ticks is nothing.
  EXPECT_EQ(LitColumns(c.originY, 72, 639), Range(72, 628, 4));
  // y axis: every even row from the top to the bottom edge, crossed by the
  // x axis on its (odd) row.
  std::vector<int> yDots = Range(8, c.bottom - 1, 2);
  // The origin row is odd in every case, so it is not among the even rows yet; sorting puts it
  // where LitRows, which goes downwards, will report it.
  yDots.push_back(c.originY);
  std::sort(yDots.begin(), yDots.end());
  // Starts at row 0 to show that nothing is lit above row 8, and stops before the bottom row,
  // where the origin's tick begins.
  EXPECT_EQ(LitRows(356, 0, c.bottom - 1), yDots);
}

// Ticks of three lengths hang from the bottom edge.
TEST_P(FrameTest, BottomTicksHaveThreeLengths) {
  const FrameCase& c = GetParam();
  std::vector<int> ticks;
  std::vector<int> fifth;
  std::vector<int> tenth;
  // The plotting area spans columns 72 to 630 and the origin is column 356 in all four setups.
  for (int x = 72; x <= 630; ++x) {
    const int t = x - 356;
    if (t % c.xTick != 0) continue;
    ticks.push_back(x);
    if (t % (5 * c.xTick) == 0) fifth.push_back(x);
    if (t % (10 * c.xTick) == 0) tenth.push_back(x);
  }
  // A line of length 2 lights three rows, both ends included. No left tick adds to the bottom row:
  // in mode 6 it lies 85 rows below the origin, which is no multiple of 7.
  EXPECT_EQ(LitColumns(c.bottom), ticks);
  EXPECT_EQ(LitColumns(c.bottom + 1), ticks);
  EXPECT_EQ(LitColumns(c.bottom + 2), ticks);
  // The tenth ticks are in this list too, being multiples of five.
  EXPECT_EQ(LitColumns(c.bottom + 3), fifth);
  EXPECT_EQ(LitColumns(c.bottom + 4), tenth);
  EXPECT_EQ(LitColumns(c.bottom + 5), tenth);
  // Guards the expectation itself: in mode 6 the labelled ticks must be 196, 356 and 516.
  EXPECT_EQ(tenth, (std::vector<int>{356 - 10 * c.xTick, 356, 356 + 10 * c.xTick}));
}

// Ticks of three lengths point left from the left edge.
TEST_P(FrameTest, LeftTicksHaveThreeLengths) {
  const FrameCase& c = GetParam();
  for (int y = 0; y < static_cast<int>(geometry.pixelHeight); ++y) {
    const int r = c.originY - y;
    int expected = 0;
    if (y >= 8 && y <= c.bottom && r % c.yTick == 0) {
      // One more than the drawn lengths 8, 5 and 3, as both end pixels are lit.
      expected = r % (10 * c.yTick) == 0 ? 9 : r % (5 * c.yTick) == 0 ? 6 : 4;
    }
    // The longest tick starts at column 64, so the columns from 60 would show one that is too
    // long.
    const std::vector<int> lit = LitColumns(y, 60, 72);
    // Has to stop the test on a mismatch, because front() and back() below need a row with lit
    // pixels. The right count between the right ends also means a line without gaps.
    ASSERT_EQ(static_cast<int>(lit.size()), expected) << "row " << y;
    if (expected > 0) {
      EXPECT_EQ(lit.front(), 73 - expected) << "row " << y;
      EXPECT_EQ(lit.back(), 72) << "row " << y;
    }
  }
}

TEST_P(FrameTest, LabelsThreeTicksOnEachEdge) {
  const FrameCase& c = GetParam();
  EXPECT_EQ(ShownText(1, c.labelRow, 80), RowWith(80, {{c.bottomLabelColumn[0], "-10"},
                                                       {c.bottomLabelColumn[1], "0"},
                                                       {c.bottomLabelColumn[2], "10"}}));
  // The left labels end in column 7, so a longer one starts further left and column 8 stays blank.
  EXPECT_EQ(ShownText(1, c.leftLabelRow[0], 8), RowWith(8, {{6, "10"}}));
  EXPECT_EQ(ShownText(1, c.leftLabelRow[1], 8), RowWith(8, {{7, "0"}}));
  EXPECT_EQ(ShownText(1, c.leftLabelRow[2], 8), RowWith(8, {{5, "-10"}}));
}

// The label places follow from the geometry. In mode 18 the label "10" belongs to row 229 - 10 *
// 16 = 69, and 69 / 16 + 1 gives text row 5. On Hercules "-10" is at pixel 356 - 180 = 176, which
// gives column (176 - 12) / 8 + 1 = 21.
INSTANTIATE_TEST_SUITE_P(
    Modes, FrameTest,
    ::testing::Values(
        FrameCase{test_support::kCgaMode6, 178, 93, 16, 7, 24, {24, 45, 64}, {3, 12, 21}},
        FrameCase{test_support::kEgaMode16, 310, 165, 16, 14, 24, {24, 45, 64}, {2, 12, 22}},
        FrameCase{test_support::kVgaMode18, 434, 229, 16, 16, 29, {24, 45, 64}, {5, 15, 25}},
        // Hercules pixels are narrower: labelled ticks at 176, 356 and 536.
        FrameCase{test_support::kHercules, 310, 165, 18, 14, 24, {21, 45, 67}, {2, 12, 22}}),
    [](const auto& info) { return test_support::SetupName(info.param.setup); });

// Mode 6 counted out: 140 x-axis dots, 86 y-axis dots, 35 bottom ticks and
// 25 left ticks, with the lengths at their places.
TEST(Mode6Frame, HasTheTickAndDotCounts) {
  platform::ScriptedHost host;
  StartScreen(test_support::kCgaMode6, host);
  DrawStandardAxes();
  EXPECT_EQ(LitColumns(93, 72, 639), Range(72, 628, 4));  // 140 dots
  std::vector<int> yDots = Range(8, 178, 2);              // 86 dots
  // The even rows 8 to 92 are 43 entries, so the odd origin row goes in at index 43.
  yDots.insert(yDots.begin() + 43, 93);
  EXPECT_EQ(LitRows(356, 0, 178), yDots);
  // Row 179 is just under the plotting area: the y axis has ended and every bottom tick still
  // reaches it.
  EXPECT_EQ(LitColumns(179), Range(84, 628, 16));  // 35 ticks
  // Five rows under the edge only the labelled ticks are left; two rows higher the fifth ones join
  // them.
  EXPECT_EQ(LitColumns(183), (std::vector<int>{196, 356, 516}));
  EXPECT_EQ(LitColumns(181), (std::vector<int>{116, 196, 276, 356, 436, 516, 596}));
  std::vector<int> leftTicks;
  for (int y = 0; y < 200; ++y) {
    // The shortest left tick covers columns 69 to 72, so column 69 meets every tick once.
    if (test_support::Lit(69, y)) leftTicks.push_back(y);
  }
  EXPECT_EQ(leftTicks, Range(9, 177, 7));  // 25 ticks
  // Column 64 is reached by the tenth ticks alone, column 67 by the fifth ones as well.
  EXPECT_EQ(LitRows(64, 0, 199), (std::vector<int>{23, 93, 163}));
  EXPECT_EQ(LitRows(67, 0, 199), (std::vector<int>{23, 58, 93, 128, 163}));
}

struct LabelCase {
  int16_t scale;
  std::vector<Label> bottom;
  Label leftTop;
  Label leftBottom;
};

class LabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(LabelTest, LabelsReadMinusScaleZeroAndScale) {
  const LabelCase& c = GetParam();
  platform::ScriptedHost host;
  StartScreen(test_support::kCgaMode6, host);
  // The scale goes in as an argument, so the labels are tested apart from the shared scale; the
  // other numbers are mode 6's standard area.
  DrawAxes(c.scale, 72, 630, 8, 178, true);
  EXPECT_EQ(ShownText(1, 24, 80), RowWith(80, c.bottom));
  EXPECT_EQ(ShownText(1, 3, 8), RowWith(8, {c.leftTop}));
  EXPECT_EQ(ShownText(1, 12, 8), RowWith(8, {{7, "0"}}));
  EXPECT_EQ(ShownText(1, 21, 8), RowWith(8, {c.leftBottom}));
}

// Longer labels start further left to stay centred: at pixel 516 "1" starts in column 65 and
// "10000" in (516 - 20) / 8 + 1 = 63.
INSTANTIATE_TEST_SUITE_P(
    Scales, LabelTest,
    ::testing::Values(
        LabelCase{1, {{24, "-1"}, {45, "0"}, {65, "1"}}, {7, "1"}, {6, "-1"}},
        LabelCase{10, {{24, "-10"}, {45, "0"}, {64, "10"}}, {6, "10"}, {5, "-10"}},
        LabelCase{10000, {{22, "-10000"}, {45, "0"}, {63, "10000"}}, {3, "10000"}, {2, "-10000"}}),
    [](const auto& info) { return "Scale" + std::to_string(info.param.scale); });

class SelectScaleTest : public ::testing::Test {
 protected:
  void SetUp() override { StartScreen(test_support::kCgaMode6, host_); }

  // Runs the command as a program, so that a test can tell from the stop reason whether it came to
  // a normal end.
  platform::MachineStop Select() {
    return platform::RunProgram([] { SelectScale(); });
  }

  test_support::WatchingHost host_;
};

TEST_F(SelectScaleTest, WaitsForADigitFrom0To4) {
  std::vector<std::string> prompts;
  std::vector<uint8_t> marks;
  // The prompt must be captured during the wait, since the accepted digit clears the screen.
  host_.onWait = [&](int) {
    // Column 31 holds the mark while the key is awaited.
    prompts.push_back(ShownText(1, 1, 30) + ShownText(32, 1, 49));
    // Pixel column 240 is the first of text column 31, and row 7 is the lowest of its 8 rows; 0xFF
    // means all eight pixels there are lit.
    marks.push_back(platform::PeekByte(0xB800, test_support::CgaOffset(240, 7)));
  };
  // Six keys that must be refused, with '5' just outside the range, and then one that ends the
  // wait: seven waits in all.
  for (uint16_t key : {platform::TypedKeyWord('5'), platform::TypedKeyWord('a'), platform::kEscKey,
                       platform::kEnterKey, platform::TypedKeyWord('9'), platform::AltKeyWord('Q'),
                       platform::TypedKeyWord('0')}) {
    host_.AddKey(key);
  }
  ASSERT_EQ(Select().reason, platform::StopReason::kExit);
  ASSERT_EQ(prompts.size(), 7u);
  for (std::size_t i = 0; i < prompts.size(); ++i) {
    // 79 columns, because the captured text leaves out column 31: 30 before it and 49 after it.
    EXPECT_EQ(prompts[i], RowWith(79, {{1, "Select Scale Magnitude (0..4):"}})) << "wait " << i;
    EXPECT_EQ(marks[i], 0xFF) << "wait " << i;
  }
  EXPECT_EQ(scale, 1);
  EXPECT_EQ(ShownText(1, 24, 80), RowWith(80, {{24, "-1"}, {45, "0"}, {65, "1"}}));
}

struct DigitCase {
  char digit;
  int16_t scale;
};

// Takes only the parameter interface, since the fixture already derives from Test and
// TestWithParam would bring in a second one.
class DigitTest : public SelectScaleTest, public ::testing::WithParamInterface<DigitCase> {};

TEST_P(DigitTest, SetsThePowerOfTen) {
  host_.AddText(std::string(1, GetParam().digit));
  ASSERT_EQ(Select().reason, platform::StopReason::kExit);
  EXPECT_EQ(scale, GetParam().scale);
}

INSTANTIATE_TEST_SUITE_P(Digits, DigitTest,
                         ::testing::Values(DigitCase{'0', 1}, DigitCase{'1', 10},
                                           DigitCase{'2', 100}, DigitCase{'3', 1000},
                                           DigitCase{'4', 10000}),
                         [](const auto& info) { return std::string(1, info.param.digit); });

// A fresh frame of the mode in force, for comparisons.
std::vector<uint8_t> FreshFrame(const ScreenSetup& setup) {
  // This host is gone when the function returns, so a caller must start the screen again with its
  // own host before it goes on.
  platform::ScriptedHost host;
  StartScreen(setup, host);
  DrawStandardAxes();
  return test_support::SnapshotVideo();
}

TEST_F(SelectScaleTest, TheSameScaleStillClearsTheScreen) {
  const std::vector<uint8_t> fresh = FreshFrame(test_support::kCgaMode6);
  StartScreen(test_support::kCgaMode6, host_);
  DrawStandardAxes();
  // Stray pixels that only a cleared screen can lose; the digit 1 then picks Scale 10, the one
  // already in force.
  DrawLine(100, 20, 600, 190, true);
  functionText.Assign("x*x");
  host_.AddText("1");
  ASSERT_EQ(Select().reason, platform::StopReason::kExit);
  EXPECT_EQ(scale, 10);
  EXPECT_EQ(test_support::SnapshotVideo(), fresh);
  EXPECT_EQ(functionText.view(), "x*x");
}

class ClearPlotTest : public ::testing::TestWithParam<ScreenSetup> {};

// The frame as a fresh start draws it, the Function line and text empty.
TEST_P(ClearPlotTest, LeavesTheBareFrame) {
  const std::vector<uint8_t> fresh = FreshFrame(GetParam());
  platform::ScriptedHost host;
  StartScreen(GetParam(), host);
  DrawStandardAxes();
  DrawLine(100, 20, 600, 190, true);
  SetTextCursor(1, static_cast<int16_t>(geometry.textRows));
  DrawText("Fcn(X) = x*x");
  functionText.Assign("x*x");
  // Any value but 1 would do, so that the reset can be seen.
  textPosition = 3;
  ClearPlot();
  EXPECT_EQ(test_support::SnapshotVideo(), fresh);
  EXPECT_EQ(ShownText(1, geometry.textRows, 80), std::string(80, ' '));
  EXPECT_EQ(functionText.length, 0);
  // Length 0 alone is not enough: the old characters must be blanked in all 255 places.
  EXPECT_EQ(std::string(functionText.places.begin(), functionText.places.end()),
            std::string(255, ' '));
  EXPECT_EQ(textPosition, 1);
  EXPECT_EQ(scale, 10);
}

INSTANTIATE_TEST_SUITE_P(Modes, ClearPlotTest, ::testing::ValuesIn(test_support::kEveryMode),
                         [](const auto& info) { return test_support::SetupName(info.param); });

}  // namespace
}  // namespace kurvo
