#include "shell/colour_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/adapter_detection.h"
#include "display/draw.h"
#include "display/video_modes.h"
#include "editor/function_text.h"
#include "graph/axes.h"
#include "platform/exit.h"
#include "platform/key_codes.h"
#include "platform/machine.h"
#include "shell/testing/program_harness.h"
#include "shell/testing/screen_probes.h"

namespace kurvo {
namespace {

using test_support::ScreenSetup;
using test_support::ShownText;
using test_support::SnapshotVideo;
using test_support::StartScreen;

const std::string kColourPromptRow =
    "Select: F)oreground  B)ackground  E)sc" + std::string(80 - 38, ' ');

platform::MachineStop RunCommand(void (*command)()) { return platform::RunProgram(command); }

// The values written to one port, in order.
std::vector<uint8_t> WritesTo(uint16_t port) {
  std::vector<uint8_t> values;
  for (const platform::PortAccess& a : platform::CurrentMachine().portTrace()) {
    if (a.isOut && a.port == port) values.push_back(a.value);
  }
  return values;
}

class SelectColoursTest : public ::testing::Test {
 protected:
  void Start(const ScreenSetup& setup) {
    StartScreen(setup, host_);
    host_.onWait = [this](int) { prompts_.push_back(ShownText(1, 1, 80)); };
  }
  void Press(const std::string& keys) {
    host_.AddText(keys);
    ASSERT_EQ(RunCommand(SelectColours).reason, platform::StopReason::kExit);
  }

  test_support::WatchingHost host_;
  std::vector<std::string> prompts_;
};

struct CycleCase {
  const char* name;
  std::string keys;
  std::size_t keysRead;  // the last one ends the command
  uint8_t foreground;
  uint8_t background;
};

class ColourCycleTest : public SelectColoursTest,
                        public ::testing::WithParamInterface<CycleCase> {};

// Each F and B steps its colour, each with its own wrap.
TEST_P(ColourCycleTest, StepsAndWraps) {
  const CycleCase& c = GetParam();
  // In mode 6 the prompt reads back whatever the colours (in the planar
  // modes it vanishes while the foreground equals the background).
  Start(test_support::kCgaMode6);
  Press(c.keys);
  EXPECT_EQ(colours.foreground, c.foreground);
  EXPECT_EQ(colours.background, c.background);
  EXPECT_EQ(colours.textAttribute, c.foreground + 16 * c.background);
  // The prompt is up at every key, the ending one included.
  ASSERT_EQ(prompts_.size(), c.keysRead);
  EXPECT_EQ(host_.keys().size(), c.keys.size() - c.keysRead);
  for (std::size_t i = 0; i < prompts_.size(); ++i) {
    EXPECT_EQ(prompts_[i], kColourPromptRow) << "key " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ColourCycleTest,
    ::testing::Values(CycleCase{"SixteenF", std::string(16, 'F') + "E", 17, 14, 1},
                      CycleCase{"EightB", std::string(8, 'B') + "E", 9, 14, 1},
                      CycleCase{"ForegroundWrapsAfter15", "FFE", 3, 0, 1},
                      CycleCase{"BackgroundWrapsAfter7", std::string(7, 'B') + "x", 8, 14, 0},
                      CycleCase{"LowerCaseCounts", "ffbq", 4, 0, 2},
                      CycleCase{"MixedCase", "fBbF.", 5, 0, 3},
                      CycleCase{"AnyOtherKeyEnds", "FzF", 2, 15, 1},
                      CycleCase{"ADigitEnds", "b1B", 2, 14, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelectColoursTest, RecomputesTheAttributesAfterTheEndingKey) {
  Start(test_support::kVgaMode18);
  colours.textAttribute = 0;
  host_.AddKey(platform::kEscKey);
  ASSERT_EQ(RunCommand(SelectColours).reason, platform::StopReason::kExit);
  EXPECT_EQ(colours.textAttribute, 0x1E);
}

TEST_F(SelectColoursTest, DoesNothingInMode7) {
  Start(test_support::kHercules);
  DrawStandardAxes();
  const std::vector<uint8_t> before = SnapshotVideo();
  host_.AddText("F");
  ASSERT_EQ(RunCommand(SelectColours).reason, platform::StopReason::kExit);
  EXPECT_TRUE(prompts_.empty());
  EXPECT_EQ(host_.keys().size(), 1u);  // not read
  EXPECT_EQ(colours.foreground, 14);
  EXPECT_EQ(SnapshotVideo(), before);
}

// In mode 6 each step of the foreground shows at once, through the colour
// select register.
TEST_F(SelectColoursTest, RecoloursMode6ThroughColourSelect) {
  Start(test_support::kCgaMode6);
  DrawStandardAxes();
  colours.foreground = 15;
  platform::CurrentMachine().SetPortTracing(true);
  platform::Picture black;
  host_.onWait = [&](int wait) {
    if (wait == 1) black = test_support::ShownPicture();
  };
  host_.AddText("FF");
  host_.AddKey(platform::kEscKey);
  ASSERT_EQ(RunCommand(SelectColours).reason, platform::StopReason::kExit);
  EXPECT_EQ(WritesTo(0x3D9), (std::vector<uint8_t>{0, 1, 1}));
  // With foreground 0 the dots of the x axis show black on black.
  const std::size_t dot = 3 * (93 * 640 + 356);
  EXPECT_EQ(std::vector<uint8_t>(black.rgb.begin() + dot, black.rgb.begin() + dot + 3),
            (std::vector<uint8_t>{0, 0, 0}));
  const platform::Picture after = test_support::ShownPicture();
  EXPECT_NE(std::vector<uint8_t>(after.rgb.begin() + dot, after.rgb.begin() + dot + 3),
            (std::vector<uint8_t>{0, 0, 0}));
}

// In the planar modes the colour select register is never written.
TEST_F(SelectColoursTest, PlanarModesLeaveColourSelectAlone) {
  Start(test_support::kEgaMode16);
  platform::CurrentMachine().SetPortTracing(true);
  Press("FB.");
  EXPECT_TRUE(WritesTo(0x3D9).empty());
}

// A fresh frame of a mode on a machine of its own, to compare with.
std::vector<uint8_t> FreshFrame(const ScreenSetup& setup) {
  platform::ScriptedHost host;
  StartScreen(setup, host);
  DrawStandardAxes();
  return SnapshotVideo();
}

ScreenSetup VgaIn(uint8_t mode) {
  ScreenSetup setup = test_support::kVgaMode18;
  setup.mode = mode;
  return setup;
}

// After every Alt-M: the mode of the cycle, a cleared screen with fresh
// axes and an empty Function text.
void ExpectCycledTo(uint8_t mode, const std::vector<uint8_t>& fresh) {
  EXPECT_EQ(geometry.mode, mode);
  EXPECT_EQ(SnapshotVideo(), fresh) << "mode " << int{mode};
  EXPECT_EQ(functionText.length, 0);
}

TEST(CycleGraphicsModeTest, StepsAVgaFrom18Through6And16Back) {
  const std::vector<uint8_t> fresh6 = FreshFrame(VgaIn(6));
  const std::vector<uint8_t> fresh16 = FreshFrame(VgaIn(16));
  const std::vector<uint8_t> fresh18 = FreshFrame(VgaIn(18));
  platform::ScriptedHost host;
  StartScreen(test_support::kVgaMode18, host);
  DrawStandardAxes();
  DrawLine(100, 20, 600, 190, true);
  functionText.Assign("x");
  ASSERT_EQ(RunCommand(CycleGraphicsMode).reason, platform::StopReason::kExit);
  ExpectCycledTo(6, fresh6);
  functionText.Assign("x");
  ASSERT_EQ(RunCommand(CycleGraphicsMode).reason, platform::StopReason::kExit);
  ExpectCycledTo(16, fresh16);
  ASSERT_EQ(RunCommand(CycleGraphicsMode).reason, platform::StopReason::kExit);
  ExpectCycledTo(18, fresh18);
}

TEST(CycleGraphicsModeTest, SkipsMode18OnAnEga) {
  ScreenSetup ega6 = test_support::kEgaMode16;
  ega6.mode = 6;
  const std::vector<uint8_t> fresh6 = FreshFrame(ega6);
  const std::vector<uint8_t> fresh16 = FreshFrame(test_support::kEgaMode16);
  platform::ScriptedHost host;
  StartScreen(test_support::kEgaMode16, host);
  ASSERT_EQ(RunCommand(CycleGraphicsMode).reason, platform::StopReason::kExit);
  ExpectCycledTo(6, fresh6);
  ASSERT_EQ(RunCommand(CycleGraphicsMode).reason, platform::StopReason::kExit);
  ExpectCycledTo(16, fresh16);
}

class NoCycleTest : public ::testing::TestWithParam<ScreenSetup> {};

TEST_P(NoCycleTest, DoesNothingNotEvenAClear) {
  platform::ScriptedHost host;
  StartScreen(GetParam(), host);
  DrawStandardAxes();
  DrawLine(100, 20, 600, 190, true);
  functionText.Assign("x");
  const std::vector<uint8_t> before = SnapshotVideo();
  ASSERT_EQ(RunCommand(CycleGraphicsMode).reason, platform::StopReason::kExit);
  EXPECT_EQ(geometry.mode, GetParam().mode);
  EXPECT_EQ(SnapshotVideo(), before);
  EXPECT_EQ(functionText.view(), "x");
}

INSTANTIATE_TEST_SUITE_P(Adapters, NoCycleTest,
                         ::testing::Values(test_support::kCgaMode6,
                                           ScreenSetup{"Mcga", platform::CardKind::kMcga,
                                                       platform::DisplayKind::kAnalogColour, 4, 6},
                                           test_support::kHercules),
                         [](const auto& info) { return test_support::SetupName(info.param); });

// An EGA or VGA on a monochrome display in Hercules graphics: mode 7 is
// not in the cycle, so it stays and the command clears as Alt-C would.
class HerculesOnEgaVgaTest : public ::testing::TestWithParam<ScreenSetup> {};

TEST_P(HerculesOnEgaVgaTest, StaysInMode7AndClears) {
  const std::vector<uint8_t> fresh = FreshFrame(GetParam());
  platform::ScriptedHost host;
  StartScreen(GetParam(), host);
  ASSERT_EQ(geometry.mode, 7);
  DrawStandardAxes();
  DrawLine(100, 20, 600, 190, true);
  functionText.Assign("x");
  ASSERT_EQ(RunCommand(CycleGraphicsMode).reason, platform::StopReason::kExit);
  ExpectCycledTo(7, fresh);
}

INSTANTIATE_TEST_SUITE_P(Adapters, HerculesOnEgaVgaTest,
                         ::testing::Values(ScreenSetup{"EgaMono", platform::CardKind::kEga,
                                                       platform::DisplayKind::kMonochrome, 3, 7},
                                           ScreenSetup{"VgaMono", platform::CardKind::kVga,
                                                       platform::DisplayKind::kAnalogMonochrome, 5,
                                                       7}),
                         [](const auto& info) { return test_support::SetupName(info.param); });

// When no mode of the cycle takes (here a monochrome BIOS that answers
// every request with mode 7 while the program believes it is in mode 6),
// the command tries each mode once and then clears in the mode in force.
TEST(CycleGraphicsModeTest, GivesUpAfterOneTurnOfTheCycle) {
  const ScreenSetup mda{"Mda", platform::CardKind::kMda, platform::DisplayKind::kMonochrome, 5, 7};
  const std::vector<uint8_t> fresh = FreshFrame(mda);
  platform::ScriptedHost host;
  StartScreen(mda, host);
  geometry.mode = 6;
  platform::CurrentMachine().SetPortTracing(true);
  ASSERT_EQ(RunCommand(CycleGraphicsMode).reason, platform::StopReason::kExit);
  EXPECT_EQ(geometry.mode, 7);
  // 16 and 18 through the EGA/VGA branch, 6 through the CGA branch, once
  // each.
  std::size_t modeRegisterSelects = 0;
  for (const platform::PortAccess& a : platform::CurrentMachine().portTrace()) {
    if (a.isOut && a.port == 0x3CE && a.value == 0x05) ++modeRegisterSelects;
  }
  EXPECT_EQ(modeRegisterSelects, 2u);
  EXPECT_EQ(WritesTo(0x3D8), (std::vector<uint8_t>{0x1A}));
  EXPECT_EQ(SnapshotVideo(), fresh);
}

}  // namespace
}  // namespace kurvo
