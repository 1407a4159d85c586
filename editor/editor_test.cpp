#include "editor/editor.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "display/draw.h"
#include "display/key_event.h"
#include "display/video_modes.h"
#include "editor/function_text.h"
#include "platform/exit.h"
#include "platform/key_codes.h"
#include "shell/testing/program_harness.h"
#include "shell/testing/screen_probes.h"

namespace kurvo {
namespace {

using test_support::kCgaMode6;
using test_support::ScreenSetup;
using test_support::ShownText;
using test_support::SnapshotVideo;
using test_support::StartScreen;
using test_support::WatchingHost;

constexpr int kWindowWidth = 69;

// "0123456789" over and over, so that any shift of the window shows.
std::string Pattern(int length) {
  std::string text;
  for (int i = 0; i < length; ++i) text += static_cast<char>('0' + i % 10);
  return text;
}

std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The function line editor on the CGA screen, where video memory reads have
// no side effects, so the screen can be looked at during every key wait.
class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override { StartScreen(kCgaMode6, host_); }

  // EditFunction on the Function text from the given cursor; the keys must
  // end with Enter.
  void Edit(std::string_view text, int16_t position, int16_t column) {
    functionText.Assign(text);
    position_ = position;
    column_ = column;
    const platform::MachineStop stop =
        platform::RunProgram([&] { EditFunction(functionText, position_, column_); });
    ASSERT_EQ(stop.reason, platform::StopReason::kExit) << "the editor did not end on Enter";
  }

  // The 69 columns of the edit window as they show.
  std::string Window() { return ShownText(10, geometry.textRows, kWindowWidth); }
  // What the window should show of `text` from window start `start`.
  static std::string Slice(const std::string& text, int start) {
    std::string slice = text.size() >= static_cast<std::size_t>(start)
                            ? text.substr(static_cast<std::size_t>(start - 1), kWindowWidth)
                            : std::string();
    return slice + Blanks(kWindowWidth - static_cast<int>(slice.size()));
  }

  // The byte of the cursor mark under a bottom-row column (mode 6: row 199).
  static uint16_t MarkOffset(int column) { return test_support::CgaOffset(8 * (column - 1), 199); }

  // Video memory at every key wait, the mark included.
  void RecordWaits() {
    host_.onWait = [this](int) { snapshots_.push_back(SnapshotVideo()); };
  }
  // The byte offsets in which two recorded waits differ.
  std::set<int> Differences(int a, int b) const {
    std::set<int> offsets;
    for (std::size_t i = 0; i < snapshots_[a].size(); ++i) {
      if (snapshots_[a][i] != snapshots_[b][i]) offsets.insert(static_cast<int>(i));
    }
    return offsets;
  }

  std::string Text() const { return std::string(functionText.view()); }

  WatchingHost host_;
  int16_t position_ = 1;
  int16_t column_ = 10;
  std::vector<std::vector<uint8_t>> snapshots_;
};

TEST_F(EditorTest, ShowsThePromptAndTheLabel) {
  host_.AddKey(platform::kEnterKey);
  Edit("", 1, 10);
  EXPECT_EQ(ShownText(1, 1, 80),
            "Operator Set: [+,-,*,/,^,Sin,Cos,Tan,Ln,Exp] . . . Hit \"Enter\" to end Edit      ");
  EXPECT_EQ(ShownText(1, 25, 9), "Fcn(X) = ");
}

TEST_F(EditorTest, TypingIntoAnEmptyTextLeavesOneBlankBehind) {
  RecordWaits();
  host_.AddText("x");
  host_.AddKey(platform::kEnterKey);
  Edit("", 1, 10);
  // At the first wait the window is blank and the mark sits under column 10.
  ASSERT_EQ(snapshots_.size(), 2u);
  EXPECT_EQ(snapshots_[0][MarkOffset(10)], 0xFF);
  EXPECT_EQ(Text(), "x ");
  EXPECT_EQ(position_, 2);
  EXPECT_EQ(column_, 11);
  EXPECT_EQ(snapshots_[1][MarkOffset(11)], 0xFF);
  EXPECT_EQ(Window(), Slice("x ", 1));
}

TEST_F(EditorTest, EveryCharacterGoesInFrontOfTheTrailingBlank) {
  host_.AddText("(x/2) + Sin(x)");
  host_.AddKey(platform::kEnterKey);
  Edit("", 1, 10);
  EXPECT_EQ(Text(), "(x/2) + Sin(x) ");
  EXPECT_EQ(position_, 15);
  EXPECT_EQ(column_, 24);
  EXPECT_EQ(Window(), Slice("(x/2) + Sin(x) ", 1));
}

TEST_F(EditorTest, ACursorPastTheEndPadsAtEveryKeyEnterIncluded) {
  for (int i = 0; i < 3; ++i) host_.AddKey(platform::kRightKey);
  host_.AddKey(platform::kEnterKey);
  Edit("", 1, 10);
  EXPECT_EQ(Text(), "    ");
  EXPECT_EQ(position_, 4);
  EXPECT_EQ(column_, 13);
}

TEST_F(EditorTest, TypingAtColumn78ScrollsTheWindow) {
  RecordWaits();
  host_.AddText("Q");
  host_.AddKey(platform::kEnterKey);
  const std::string text = Pattern(100);
  Edit(text, 69, 78);
  const std::string expected = text.substr(0, 68) + "Q" + text.substr(68);
  EXPECT_EQ(Text(), expected);
  EXPECT_EQ(position_, 70);
  EXPECT_EQ(column_, 78);
  EXPECT_EQ(Window(), Slice(expected, 2));
  EXPECT_EQ(snapshots_[1][MarkOffset(78)], 0xFF);
}

TEST_F(EditorTest, LeftAtColumn10ScrollsBack) {
  host_.AddKey(platform::kLeftKey);
  host_.AddKey(platform::kEnterKey);
  const std::string text = Pattern(100);
  Edit(text, 11, 10);
  EXPECT_EQ(position_, 10);
  EXPECT_EQ(column_, 10);
  EXPECT_EQ(Window(), Slice(text, 10));
}

TEST_F(EditorTest, HomeShowsTheStart) {
  host_.AddKey(platform::kHomeKey);
  host_.AddKey(platform::kEnterKey);
  const std::string text = Pattern(100);
  Edit(text, 50, 40);
  EXPECT_EQ(position_, 1);
  EXPECT_EQ(column_, 10);
  EXPECT_EQ(Window(), Slice(text, 1));
}

TEST_F(EditorTest, EndOnAShortTextMovesOnlyTheCursor) {
  RecordWaits();
  host_.AddKey(platform::kEndKey);
  host_.AddKey(platform::kEnterKey);
  Edit(Pattern(30), 1, 10);
  EXPECT_EQ(position_, 30);
  EXPECT_EQ(column_, 39);
  // Nothing redrawn: the two waits differ only where the mark was.
  EXPECT_EQ(Differences(0, 1), (std::set<int>{MarkOffset(10), MarkOffset(39)}));
}

TEST_F(EditorTest, EndOnALongTextShowsItsLast69Places) {
  host_.AddKey(platform::kEndKey);
  host_.AddKey(platform::kEnterKey);
  const std::string text = Pattern(100);
  Edit(text, 1, 10);
  EXPECT_EQ(position_, 100);
  EXPECT_EQ(column_, 78);
  EXPECT_EQ(Window(), Slice(text, 32));
}

TEST_F(EditorTest, DelClearsFromTheCursorToTheEnd) {
  host_.AddKey(platform::kDelKey);
  host_.AddKey(platform::kEnterKey);
  // A character right of where the window's blank ends must survive.
  SetTextCursor(18, 25);
  DrawText("Z");
  Edit("x*x+x/2", 5, 14);
  EXPECT_EQ(Text(), "x*x+ ");
  EXPECT_EQ(position_, 5);
  EXPECT_EQ(column_, 14);
  EXPECT_EQ(ShownText(10, 25, 9), "x*x+    Z");
}

struct BackspaceCase {
  const char* name;
  uint16_t key;
};

class BackspaceTest : public EditorTest, public ::testing::WithParamInterface<BackspaceCase> {};

// The character left of the cursor goes, and the old end of the text is
// wiped off the screen.
TEST_P(BackspaceTest, DeletesLeftOfTheCursor) {
  host_.AddKey(GetParam().key);
  host_.AddKey(platform::kEnterKey);
  SetTextCursor(18, 25);
  DrawText("Z");
  Edit("x*x+x/2", 5, 14);
  EXPECT_EQ(Text(), "x*xx/2");
  EXPECT_EQ(position_, 4);
  EXPECT_EQ(column_, 13);
  EXPECT_EQ(ShownText(10, 25, 9), "x*xx/2  Z");
}

TEST_P(BackspaceTest, DoesNothingAtPosition1) {
  host_.AddKey(GetParam().key);
  host_.AddKey(platform::kEnterKey);
  Edit("abc", 1, 10);
  EXPECT_EQ(Text(), "abc");
  EXPECT_EQ(position_, 1);
  EXPECT_EQ(column_, 10);
}

INSTANTIATE_TEST_SUITE_P(Keys, BackspaceTest,
                         ::testing::Values(BackspaceCase{"Backspace", platform::kBackspaceKey},
                                           BackspaceCase{"CtrlS", platform::CtrlKeyWord('S')}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorTest, LeftDoesNothingAtPosition1) {
  host_.AddKey(platform::kLeftKey);
  host_.AddKey(platform::kEnterKey);
  Edit("abc", 1, 10);
  EXPECT_EQ(Text(), "abc");
  EXPECT_EQ(position_, 1);
  EXPECT_EQ(column_, 10);
}

struct LimitCase {
  const char* name;
  int16_t position;
  uint16_t key;
  std::string expectedText;  // of the 252-character pattern
  int16_t expectedPosition;
};

class LimitTest : public EditorTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LimitTest, StopsAtTheSizeLimits) {
  const LimitCase& c = GetParam();
  host_.AddKey(c.key);
  host_.AddKey(platform::kEnterKey);
  Edit(Pattern(252), c.position, 78);
  EXPECT_EQ(Text(), c.expectedText);
  EXPECT_EQ(position_, c.expectedPosition);
  EXPECT_EQ(column_, 78);
  // The window never shows a place beyond 253.
  const int start = position_ - 68;
  EXPECT_EQ(Window().substr(0, static_cast<std::size_t>(254 - start)),
            Slice(c.expectedText, start).substr(0, static_cast<std::size_t>(254 - start)));
}

INSTANTIATE_TEST_SUITE_P(
    Places, LimitTest,
    ::testing::Values(
        // The character pushed onto place 253 is dropped.
        LimitCase{"TypeInside", 100, platform::TypedKeyWord('Q'),
                  Pattern(252).substr(0, 99) + "Q" + Pattern(252).substr(99, 152), 101},
        // Padded to 253, the typed character dropped at once, the cursor on
        // to 254; Enter then pads to 254.
        LimitCase{"TypeAt253", 253, platform::TypedKeyWord('Q'), Pattern(252) + "  ", 254},
        LimitCase{"TypeAt254", 254, platform::TypedKeyWord('Q'), Pattern(252) + "  ", 254},
        LimitCase{"RightAt252", 252, platform::kRightKey, Pattern(252) + " ", 253},
        LimitCase{"RightAt253", 253, platform::kRightKey, Pattern(252) + " ", 253}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReopenCase {
  const char* name;
  int16_t position;
  int16_t column;
  int windowStart;
};

class ReopenTest : public EditorTest, public ::testing::WithParamInterface<ReopenCase> {};

// The window shows the slice of the text around the stop position, with the
// mark on it.
TEST_P(ReopenTest, ShowsTheStop) {
  const ReopenCase& c = GetParam();
  RecordWaits();
  host_.AddKey(platform::kEnterKey);
  const std::string text = Pattern(100);
  Edit(text, c.position, c.column);
  EXPECT_EQ(Window(), Slice(text, c.windowStart));
  EXPECT_EQ(snapshots_[0][MarkOffset(c.column)], 0xFF);
}

INSTANTIATE_TEST_SUITE_P(AfterCompileError, ReopenTest,
                         ::testing::Values(ReopenCase{"Position80", 80, 78, 12},
                                           ReopenCase{"Position5", 5, 14, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct IgnoredKeyCase {
  const char* name;
  uint16_t key;
};

class IgnoredKeyTest : public EditorTest, public ::testing::WithParamInterface<IgnoredKeyCase> {};

TEST_P(IgnoredKeyTest, ChangesNothing) {
  RecordWaits();
  host_.AddKey(GetParam().key);
  host_.AddKey(platform::kEnterKey);
  Edit("x+1", 2, 11);
  EXPECT_EQ(Text(), "x+1");
  EXPECT_EQ(position_, 2);
  EXPECT_EQ(column_, 11);
  EXPECT_TRUE(Differences(0, 1).empty());
}

INSTANTIATE_TEST_SUITE_P(Keys, IgnoredKeyTest,
                         ::testing::Values(IgnoredKeyCase{"Comma", platform::TypedKeyWord(',')},
                                           IgnoredKeyCase{"Equals", platform::TypedKeyWord('=')},
                                           IgnoredKeyCase{"Semicolon", platform::TypedKeyWord(';')},
                                           IgnoredKeyCase{"Esc", platform::kEscKey},
                                           IgnoredKeyCase{"Tab", platform::kTabKey},
                                           IgnoredKeyCase{"F1", platform::kF1Key},
                                           IgnoredKeyCase{"AltQ", platform::AltKeyWord('Q')},
                                           IgnoredKeyCase{"AltF", platform::AltKeyWord('F')},
                                           IgnoredKeyCase{"Up", platform::kUpKey},
                                           IgnoredKeyCase{"Down", platform::kDownKey}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorTest, TakesOnlyTheCharactersOfAFormula) {
  // Every printable character typed once, in code order.
  for (int c = 32; c < 127; ++c) host_.AddKey(platform::TypedKeyWord(static_cast<char>(c)));
  host_.AddKey(platform::kEnterKey);
  Edit("", 1, 10);
  EXPECT_EQ(Text(),
            " ()*+-./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ^abcdefghijklmnopqrstuvwxyz"
            " ");
}

// The cursor mark in every mode: on its pixel row while the key is
// awaited, and video memory exactly as before once the key has been read.
struct MarkCase {
  ScreenSetup setup;
  int16_t column;
  int16_t row;
  int pixelRow;
};

class MarkTest : public ::testing::TestWithParam<MarkCase> {
 protected:
  void SetUp() override { StartScreen(GetParam().setup, host_); }
  WatchingHost host_;
};

TEST_P(MarkTest, ShowsAndLeavesNoTrace) {
  const MarkCase& c = GetParam();
  const int left = 8 * (c.column - 1);
  // Pixels of several colours in and around the mark's byte, and one
  // reference pixel in the foreground colour far from it.
  for (int x = left - 3; x < left + 11; ++x) {
    colours.foreground = static_cast<uint8_t>(x % 16);
    if (x % 3 != 0) PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(c.pixelRow), true);
    PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(c.pixelRow - 1), x % 2 == 0);
  }
  colours.foreground = 14;
  PutPixel(300, 100, true);
  const std::vector<uint8_t> before = SnapshotVideo();
  const platform::Picture shownBefore = test_support::ShownPicture();

  platform::Picture shownDuring;
  host_.onWait = [&](int) { shownDuring = test_support::ShownPicture(); };
  host_.AddText("a");
  const platform::MachineStop stop =
      platform::RunProgram([&] { WaitKeyWithMark(c.column, c.row); });
  ASSERT_EQ(stop.reason, platform::StopReason::kExit);
  EXPECT_EQ(keyEvent.character, 'a');
  EXPECT_EQ(keyEvent.scanCode, platform::TypedKeyWord('a') >> 8);
  EXPECT_EQ(textCursor.column, c.column);
  EXPECT_EQ(textCursor.row, c.row);

  // During the wait: eight pixels of the mark's row in the foreground
  // colour, nothing else changed.
  ASSERT_EQ(shownDuring.width, shownBefore.width);
  const auto rgb = [](const platform::Picture& p, int x, int y) {
    const auto i = static_cast<std::ptrdiff_t>(3 * (static_cast<std::size_t>(y) * p.width + x));
    return std::vector<uint8_t>(p.rgb.begin() + i, p.rgb.begin() + i + 3);
  };
  const std::vector<uint8_t> foregroundRgb = rgb(shownBefore, 300, 100);
  for (int y = 0; y < shownBefore.height; ++y) {
    for (int x = 0; x < shownBefore.width; ++x) {
      const bool inMark = y == c.pixelRow && x >= left && x < left + 8;
      if (inMark) {
        EXPECT_EQ(rgb(shownDuring, x, y), foregroundRgb) << "mark pixel " << x << "," << y;
      } else {
        EXPECT_EQ(rgb(shownDuring, x, y), rgb(shownBefore, x, y)) << "pixel " << x << "," << y;
      }
    }
  }

  EXPECT_EQ(SnapshotVideo(), before);
  // The controller is back in write mode 2 with the bit mask selected: a
  // pixel drawn now sets that one pixel only.
  PutPixel(3, 3, true);
  EXPECT_EQ(test_support::LitBits(3, 3), 0x10);
}

INSTANTIATE_TEST_SUITE_P(Modes, MarkTest,
                         ::testing::Values(MarkCase{test_support::kCgaMode6, 10, 25, 199},
                                           MarkCase{test_support::kEgaMode16, 10, 25, 346},
                                           MarkCase{test_support::kVgaMode18, 10, 30, 476},
                                           MarkCase{test_support::kHercules, 10, 25, 346},
                                           MarkCase{test_support::kCgaMode6, 31, 1, 7},
                                           MarkCase{test_support::kEgaMode16, 31, 1, 10},
                                           MarkCase{test_support::kVgaMode18, 78, 30, 476},
                                           MarkCase{test_support::kHercules, 31, 1, 10}),
                         [](const auto& info) {
                           return std::string(info.param.setup.name) + "Column" +
                                  std::to_string(info.param.column) + "Row" +
                                  std::to_string(info.param.row);
                         });

// In the planar modes the mark goes through the graphics controller: all
// eight pixels through the bit mask, the latches stored back in write mode
// 1, then write mode 2 and the bit mask selected again.
TEST(PlanarMarkTest, ProgramsTheGraphicsControllerInOrder) {
  platform::ScriptedHost host;
  StartScreen(test_support::kVgaMode18, host);
  platform::CurrentMachine().SetPortTracing(true);
  host.AddKey(platform::kEnterKey);
  ASSERT_EQ(platform::RunProgram([] { WaitKeyWithMark(10, 30); }).reason,
            platform::StopReason::kExit);
  std::vector<std::pair<uint16_t, uint8_t>> outs;
  for (const platform::PortAccess& a : platform::CurrentMachine().portTrace()) {
    if (a.isOut) outs.emplace_back(a.port, a.value);
  }
  EXPECT_EQ(outs, (std::vector<std::pair<uint16_t, uint8_t>>{
                      {0x3CF, 0xFF}, {0x3CE, 0x05}, {0x3CF, 0x01}, {0x3CF, 0x0A}, {0x3CE, 0x08}}));
}

}  // namespace
}  // namespace kurvo
