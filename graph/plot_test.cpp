#include "graph/plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "display/key_event.h"
#include "display/video_modes.h"
#include "editor/function_text.h"
#include "function/evaluator.h"
#include "function/scale.h"
#include "graph/axes.h"
#include "platform/exit.h"
#include "platform/key_codes.h"
#include "platform/memory.h"
#include "shell/testing/program_harness.h"
#include "shell/testing/screen_probes.h"

namespace kurvo {
namespace {

using test_support::Lit;
using test_support::ScreenSetup;
using test_support::ShownText;
using test_support::StartScreen;

using PixelSet = std::set<std::pair<int, int>>;

// Every x that the pass asked F(x) for, in order.
std::vector<double> evaluatedXs;
// Called at every evaluation, before it is worked out.
std::function<void(double x)> onEvaluation;

platform::Real RecordingEvaluator(const EvaluationNode* head, platform::Real x) {
  evaluatedXs.push_back(x.ToDouble());
  if (onEvaluation) onEvaluation(x.ToDouble());
  return EvaluateFunction(head, x);
}

class PlotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartScreen(test_support::kCgaMode6, host_);
    evaluatedXs.clear();
    onEvaluation = nullptr;
    plotEvaluator = RecordingEvaluator;
  }
  void TearDown() override { onEvaluation = nullptr; }

  // Alt-P with the standard arguments, at the given Scale.
  platform::MachineStop Plot(std::string_view text, int16_t scaleValue = 10) {
    functionText.Assign(text);
    scale = scaleValue;
    return platform::RunProgram([&] {
      PlotFunction(functionText, scaleValue, static_cast<int16_t>(geometry.leftMargin),
                   static_cast<int16_t>(geometry.pixelWidth - 10), true);
    });
  }

  // Lit pixels of the whole screen but the cells of "Plotting . . .   ".
  static PixelSet CurvePixels() {
    PixelSet pixels;
    for (const auto& p : test_support::LitPixels(0, 0, 639, geometry.pixelHeight - 1)) {
      if (p.second < geometry.charHeight && p.first < 8 * 17) continue;
      pixels.insert(p);
    }
    return pixels;
  }

  // Pixel columns of the evaluated x values (mode 6, Scale 10: 16 columns
  // per unit).
  static std::vector<int> EvaluatedColumns() {
    std::vector<int> columns;
    columns.reserve(evaluatedXs.size());
    for (double x : evaluatedXs) columns.push_back(static_cast<int>(std::lround(356 + 16 * x)));
    return columns;
  }

  test_support::WatchingHost host_;
};

// Row of a raw row in mode 6: the nearest integer, halves away from zero.
int RoundedRow(double raw) { return static_cast<int>(std::round(raw)); }

TEST_F(PlotTest, IdentityRisesRightAndFallsLeftToTheEdges) {
  ASSERT_EQ(Plot("x").reason, platform::StopReason::kExit);
  PixelSet expected;
  const auto onScreen = [](int row) { return row >= 1 && row <= 199; };
  int previous = 93;
  for (int c = 356; c <= 630; ++c) {
    const int row = RoundedRow(93 - 0.4375 * (c - 356));
    if (onScreen(row)) expected.insert({c, row});
    // A joining line one row up stays on the start's row at its end column
    // (the offset -0.5 truncates to 0); a start on row 0 is not joined.
    if (c > 356 && previous != 0 && row != previous && onScreen(previous)) {
      expected.insert({c, previous});
    }
    previous = row;
  }
  for (int m = 356; m >= 82; --m) {
    const int row = RoundedRow(93 + 0.4375 * (356 - m));
    if (onScreen(row)) expected.insert({m, row});
  }
  EXPECT_EQ(CurvePixels(), expected);
  // 89.5 rounds away from zero.
  EXPECT_TRUE(Lit(364, 90));
  // The left half's last plotted point (112, 200) lies below the screen.
  EXPECT_TRUE(Lit(113, 199));
  EXPECT_EQ(ShownText(1, 1, 17), "Plotting . . .   ");
  // Every column is evaluated once for each half, the right one first.
  std::vector<int> columns;
  for (int c = 356; c <= 630; ++c) {
    columns.push_back(c);
    columns.push_back(2 * 356 - c);
  }
  EXPECT_EQ(EvaluatedColumns(), columns);
}

TEST_F(PlotTest, EvaluatesBothHalvesBeforeDrawingEither) {
  int drawnTooEarly = 0;
  onEvaluation = [&](double x) {
    // At the left half's evaluation of column c, the right point of c must
    // not be on the screen yet.
    const int m = static_cast<int>(std::lround(356 + 16 * x));
    const int c = 2 * 356 - m;
    if (m < 356 && c <= 560 && Lit(c, RoundedRow(93 - 0.4375 * (c - 356)))) ++drawnTooEarly;
  };
  ASSERT_EQ(Plot("x").reason, platform::StopReason::kExit);
  EXPECT_EQ(drawnTooEarly, 0);
}

// Once a right-hand point rounds onto the row just below the screen, only
// every tenth column is worked out until one comes back.
TEST_F(PlotTest, BelowTheScreenOnlyEveryTenthColumn) {
  ASSERT_EQ(Plot("0-x").reason, platform::StopReason::kExit);
  std::vector<int> columns;
  for (int c = 356; c <= 600; ++c) {
    columns.push_back(c);
    columns.push_back(2 * 356 - c);
  }
  for (int c : {610, 620, 630}) {
    columns.push_back(c);
    columns.push_back(2 * 356 - c);
  }
  EXPECT_EQ(EvaluatedColumns(), columns);
  EXPECT_TRUE(Lit(599, 199));  // raw row 199.3125
  for (int y = 0; y < 200; ++y) EXPECT_FALSE(Lit(600, y)) << "row " << y;
}

TEST_F(PlotTest, AConstantIsOneLineAcrossThePlottingArea) {
  ASSERT_EQ(Plot("2").reason, platform::StopReason::kExit);
  PixelSet expected;
  for (int x = 72; x <= 630; ++x) expected.insert({x, 79});
  EXPECT_EQ(CurvePixels(), expected);
  EXPECT_EQ(evaluatedXs, (std::vector<double>{-1, 1}));
  EXPECT_EQ(ShownText(1, 1, 17), "Plotting . . .   ");
}

struct OffScreenConstantCase {
  const char* name;
  const char* text;
};

class OffScreenConstantTest : public PlotTest,
                              public ::testing::WithParamInterface<OffScreenConstantCase> {};

// No wrap-round to 16 bits: the first row is 65636, which would wrap onto
// row 100; the second does not fit an integer at all.
TEST_P(OffScreenConstantTest, DrawsNothing) {
  ASSERT_EQ(Plot(GetParam().text, 1).reason, platform::StopReason::kExit);
  EXPECT_EQ(CurvePixels(), PixelSet{});
}

INSTANTIATE_TEST_SUITE_P(Rows, OffScreenConstantTest,
                         ::testing::Values(OffScreenConstantCase{"WrapsOnto100", "0-936.3285714"},
                                           OffScreenConstantCase{"FarBeyond16Bits",
                                                                 "100000*100000"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlotTest, AFailedLogarithmIsASpikeUpTheYAxis) {
  ASSERT_EQ(Plot("Ln(x)").reason, platform::StopReason::kExit);
  // The right half starts at (356, -47) and joins down to (357, 112).
  std::vector<int> at356;
  std::vector<int> at357;
  for (int y = 0; y < 200; ++y) {
    if (Lit(356, y)) at356.push_back(y);
    if (Lit(357, y)) at357.push_back(y);
  }
  std::vector<int> upper;
  for (int y = 1; y <= 32; ++y) upper.push_back(y);
  std::vector<int> lower;
  for (int y = 33; y <= 112; ++y) lower.push_back(y);
  EXPECT_EQ(at356, upper);
  EXPECT_EQ(at357, lower);
  // Every point of the left half lies on row -47: none of it shows.
  for (const auto& p : CurvePixels()) EXPECT_GE(p.first, 356) << p.first << "," << p.second;
}

TEST_F(PlotTest, TheCurveMeetsTheLabelledTicksAtScale1) {
  DrawStandardAxes();
  ASSERT_EQ(Plot("x", 1).reason, platform::StopReason::kExit);
  EXPECT_TRUE(Lit(516, 23));
  EXPECT_TRUE(Lit(196, 163));
  EXPECT_FALSE(Lit(516, 22));
  EXPECT_FALSE(Lit(516, 24));
}

TEST_F(PlotTest, TwoPlotsShareOneFrame) {
  DrawStandardAxes();
  const PixelSet frame = CurvePixels();
  ASSERT_EQ(Plot("x").reason, platform::StopReason::kExit);
  ASSERT_EQ(Plot("0-x").reason, platform::StopReason::kExit);
  const PixelSet shown = CurvePixels();
  for (const auto& p : frame) EXPECT_TRUE(shown.count(p)) << p.first << "," << p.second;
  EXPECT_TRUE(Lit(400, 74));   // x: 73.75
  EXPECT_TRUE(Lit(400, 112));  // 0-x: 112.25
}

// The error path: the message, one key through the console, the text shown
// again and the editor opened at the stop position.
struct CompileErrorCase {
  const char* name;
  std::string text;
  int16_t stopPosition;
  int16_t column;
};

class CompileErrorTest : public PlotTest, public ::testing::WithParamInterface<CompileErrorCase> {};

TEST_P(CompileErrorTest, ReopensTheEditor) {
  const CompileErrorCase& c = GetParam();
  std::string messageRow;
  uint8_t markAtColumn = 0;
  uint8_t characterInEditor = 0;
  host_.onWait = [&](int wait) {
    if (wait == 0) messageRow = ShownText(10, 25, 71);
    if (wait == 1) {
      markAtColumn = platform::PeekByte(0xB800, test_support::CgaOffset(8 * (c.column - 1), 199));
      characterInEditor = keyEvent.character;
    }
  };
  host_.AddText("a");
  host_.AddKey(platform::kEnterKey);
  ASSERT_EQ(Plot(c.text).reason, platform::StopReason::kExit);
  EXPECT_EQ(messageRow, "             Error in Function . . . Hit any Key" + std::string(23, ' '));
  EXPECT_EQ(characterInEditor, 'a');
  EXPECT_EQ(markAtColumn, 0xFF);
  EXPECT_EQ(textPosition, c.stopPosition);
  EXPECT_EQ(keyEvent.character, 13);
  EXPECT_TRUE(evaluatedXs.empty());
  // The text shown again from column 10 still shows right of the window.
  std::string shownAgain = c.text + std::string(80, ' ');
  EXPECT_EQ(ShownText(79, 25, 2), shownAgain.substr(69, 2));
}

std::string LongValidText(int length) {
  std::string text = "x";
  while (static_cast<int>(text.size()) < length) text += "+x";
  return text.substr(0, static_cast<std::size_t>(length));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CompileErrorTest,
    ::testing::Values(CompileErrorCase{"Empty", "", 1, 10},
                      CompileErrorCase{"AtPosition1", "x+", 1, 10},
                      CompileErrorCase{"AtPosition5", "x+x+y+1", 5, 14},
                      CompileErrorCase{"AtPosition70", LongValidText(69) + "y+1", 70, 78},
                      CompileErrorCase{"AtPosition80", LongValidText(79) + "y+1", 80, 78}),
    [](const auto& info) { return std::string(info.param.name); });

// One plot of x in each of the other modes: through the origin and the
// ticks labelled 10 and -10.
struct ModePlotCase {
  ScreenSetup setup;
  int originY;
  int rightColumn;  // x = 10
  int rightRow;
  int leftColumn;  // x = -10
  int leftRow;
};

class ModePlotTest : public ::testing::TestWithParam<ModePlotCase> {};

TEST_P(ModePlotTest, PlotsThroughTheLabelledTicks) {
  const ModePlotCase& c = GetParam();
  platform::ScriptedHost host;
  StartScreen(c.setup, host);
  functionText.Assign("x");
  ASSERT_EQ(platform::RunProgram([] { PlotFunction(functionText, 10, 72, 630, true); }).reason,
            platform::StopReason::kExit);
  EXPECT_TRUE(Lit(356, c.originY));
  EXPECT_TRUE(Lit(c.rightColumn, c.rightRow));
  EXPECT_TRUE(Lit(c.leftColumn, c.leftRow));
  EXPECT_FALSE(Lit(c.rightColumn, c.rightRow - 2));
  EXPECT_FALSE(Lit(c.rightColumn, c.rightRow + 2));
  if (geometry.mode > 7) {
    EXPECT_EQ(test_support::PixelColour(c.rightColumn, c.rightRow), 14);
  }
  EXPECT_EQ(ShownText(1, 1, 17), "Plotting . . .   ");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ModePlotTest,
    ::testing::Values(ModePlotCase{test_support::kEgaMode16, 165, 516, 25, 196, 305},
                      ModePlotCase{test_support::kVgaMode18, 229, 516, 69, 196, 389},
                      ModePlotCase{test_support::kHercules, 165, 536, 25, 176, 305}),
    [](const auto& info) { return test_support::SetupName(info.param.setup); });

}  // namespace
}  // namespace kurvo
