/*
 * Runs the title screen, the closing screen and the frame routine on simulated machines and
 * compares the text screen with fixed columns, rows and character codes. ScreenTest runs a whole
 * screen as a program and looks at it while it waits for its key, since the title screen goes on
 * to graphics afterwards. FrameTest calls OpenFramedWindow directly on a prepared text screen. The
 * last test looks at the port accesses instead of the picture.
 */
#include "shell/screens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/adapter_detection.h"
#include "display/key_event.h"
#include "display/video_modes.h"
#include "platform/exit.h"
#include "platform/key_codes.h"
#include "platform/memory.h"
#include "platform/text_console.h"
#include "shell/testing/program_harness.h"
#include "shell/testing/screen_probes.h"

namespace kurvo {
namespace {

using test_support::BiosMode;
using test_support::StartProgram;
using test_support::TextScreen;
using test_support::WatchingHost;

constexpr uint8_t kDoubleHorizontal = 205;
constexpr uint8_t kDoubleVertical = 186;

// Shows a screen and captures it at its key wait.
class ScreenTest : public ::testing::Test {
 protected:
  // Queues the key and sets the wait hook before the machine starts, then runs show as the whole
  // program. The screen returned is the one captured in the hook, not the one left at the end; the
  // adapter, mode and key state that the tests read afterwards is what the finished run left
  // behind.
  TextScreen ShowAndCapture(const char* machineList, void (*show)(),
                            uint16_t key = platform::TypedKeyWord(' ')) {
    host_.AddKey(key);
    host_.onWait = [this](int) {
      screen_ = TextScreen::Capture();
      cursorColumn_ = platform::CursorColumn();
      cursorRow_ = platform::CursorRow();
    };
    StartProgram(machineList, &host_);
    const platform::MachineStop stop = platform::RunProgram([show] {
      platform::StartConsole();
      show();
    });
    // A show that returns normally ends the run with kExit, so any other reason means that the
    // screen did not finish.
    EXPECT_EQ(stop.reason, platform::StopReason::kExit);
    return screen_;
  }

  WatchingHost host_;
  TextScreen screen_;
  int cursorColumn_ = 0;
  int cursorRow_ = 0;
};

// Checks the frame shared by both screens, from column 3 to 78 with its top in row 2. Only the
// attribute is compared along the borders, because the title and the notice replace some line
// characters; each test checks those itself.
void ExpectFrame(const TextScreen& s, int bottom) {
  EXPECT_EQ(s.Char(3, 2), 201);
  EXPECT_EQ(s.Char(78, 2), 187);
  EXPECT_EQ(s.Char(3, bottom), 200);
  EXPECT_EQ(s.Char(78, bottom), 188);
  for (int row = 3; row < bottom; ++row) {
    EXPECT_EQ(s.Char(3, row), kDoubleVertical) << "row " << row;
    EXPECT_EQ(s.Char(78, row), kDoubleVertical) << "row " << row;
  }
  for (int column = 3; column <= 78; ++column) {
    EXPECT_EQ(s.Attribute(column, 2), 0x1E);
    EXPECT_EQ(s.Attribute(column, bottom), 0x1E);
  }
}

// The prompt's field is 51 wide and its text 23, so 51 - 23 = 28 blanks come before column 29.
void ExpectPrompt(const TextScreen& s) {
  EXPECT_TRUE(s.Blank(25, 1, 28));
  EXPECT_EQ(s.Text(25, 29, 51), "Hit any key to continue");
  EXPECT_TRUE(s.Blank(25, 52, 80));
}

TEST_F(ScreenTest, TitleScreenShowsTheFrameTitleAndHelpText) {
  const TextScreen s = ShowAndCapture("vga", ShowTitleScreen);
  ExpectFrame(s, 23);
  for (int column = 4; column <= 77; ++column) {
    // The seven characters of the title, blanks included, interrupt the border here.
    if (column >= 37 && column <= 43) continue;
    EXPECT_EQ(s.Char(column, 2), kDoubleHorizontal) << "column " << column;
  }
  EXPECT_EQ(s.Text(2, 37, 43), " Kurvo ");

  struct Row {
    int row;
    std::string text;
  };
  const Row rows[] = {
      {5, "This program plots math functions of the form :  \"Y = F(x)\"."},
      {6, "Available commands are: "},
      {8, "       \"Alt-F\" - To key-in a Function. "},
      {9, "                 Example : F(x) = (x/2) + Sin(x)"},
      {10, "       \"Alt-P\" - To Plot the current function."},
      {11, "       \"Alt-S\" - To change graph scale."},
      {12, "       \"Alt-C\" - To Clear a plot."},
      {13, "       \"Alt-L\" - To set the display coLor."},
      {14, "       \"Alt-O\" - To print Out graph (9 pin printer req'd)"},
      {15, "       \"Alt-Q\" - To Quit."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "row " << r.row);
    // The text starts in column 11, so its last column is 10 plus its length: 24 characters in row
    // 6 end in column 34. Trailing blanks count as part of the text.
    const int end = 10 + static_cast<int>(r.text.size());
    EXPECT_EQ(s.Text(r.row, 11, end), r.text);
    EXPECT_TRUE(s.Blank(r.row, end + 1, 77));
    EXPECT_TRUE(s.Blank(r.row, 4, 10));
  }
  // Rows 3 and 4 lie above the text window, rows 7, 16 and 19 come from the extra line ends in the
  // help text, and rows 21 and 22 lie below its last line.
  for (int row : {3, 4, 7, 16, 19, 21, 22}) EXPECT_TRUE(s.Blank(row, 4, 77)) << "row " << row;

  // Only the first 42 characters of this row are fixed. The rest of rows 17, 18 and 20 may be
  // reworded as long as each row has some text and leaves the right border whole.
  EXPECT_EQ(s.Text(17, 11, 52), "Functions are compiled before plotting.   ");
  for (int row : {17, 18, 20}) {
    EXPECT_FALSE(s.Blank(row, 11, 77)) << "row " << row;
    EXPECT_EQ(s.Char(78, row), kDoubleVertical) << "the notice stays inside the frame";
  }
  EXPECT_NE(s.Char(53, 17), ' ');

  // The bottom-border notice covers columns 11 to 73.
  EXPECT_EQ(s.Text(23, 4, 10), std::string(7, static_cast<char>(kDoubleHorizontal)));
  EXPECT_EQ(s.Text(23, 74, 77), std::string(4, static_cast<char>(kDoubleHorizontal)));
  EXPECT_NE(s.Text(23, 11, 73).find("Kurvo"), std::string::npos);

  EXPECT_TRUE(s.Blank(1, 1, 80));
  EXPECT_TRUE(s.Blank(24, 1, 80));
  ExpectPrompt(s);
  EXPECT_EQ(cursorColumn_, 80);
  EXPECT_EQ(cursorRow_, 25);
}

// The key that closes the title screen goes into the key event, and the
// graphics mode follows.
TEST_F(ScreenTest, TitleScreenKeyIsTheKeyEvent) {
  // Esc has no special meaning here: graphics mode 18 follows as it does after a space.
  ShowAndCapture("vga", ShowTitleScreen, platform::kEscKey);
  EXPECT_EQ(keyEvent.character, 27);
  EXPECT_EQ(BiosMode(), 18);
  EXPECT_TRUE(graphicsActive);
}

// An extended key takes two reads, first 0 and then the scan code, which is 0x3B for F1. The title
// screen makes only the first read, so the second is still pending when it returns.
TEST_F(ScreenTest, ExtendedKeyClosesTheScreenWithCharacterZero) {
  ShowAndCapture("vga", ShowTitleScreen, platform::kF1Key);
  EXPECT_EQ(keyEvent.character, 0);
  // The console still holds the scan code for its next read.
  EXPECT_TRUE(platform::KeyPressed());
  EXPECT_EQ(platform::ReadKey(), 0x3B);
}

TEST_F(ScreenTest, ClosingScreenHasAnUnbrokenTopBorder) {
  const TextScreen s = ShowAndCapture("vga", ShowClosingScreen);
  ExpectFrame(s, 22);
  for (int column = 4; column <= 77; ++column) {
    EXPECT_EQ(s.Char(column, 2), kDoubleHorizontal) << "column " << column;
    EXPECT_EQ(s.Char(column, 22), kDoubleHorizontal) << "column " << column;
  }
  EXPECT_FALSE(s.Blank(5, 11, 77));
  for (int row = 3; row <= 21; ++row) {
    EXPECT_TRUE(s.Blank(row, 4, 10)) << "row " << row;
    // The text may use rows 5 to 19. It fills 5 to 18 at present, so one more line would still
    // pass.
    if (row < 5 || row > 19) {
      EXPECT_TRUE(s.Blank(row, 4, 77)) << "row " << row;
    }
  }
  EXPECT_TRUE(s.Blank(23, 1, 80));
  EXPECT_TRUE(s.Blank(24, 1, 80));
  ExpectPrompt(s);
  EXPECT_EQ(cursorColumn_, 80);
  EXPECT_EQ(cursorRow_, 25);
  EXPECT_EQ(keyEvent.character, ' ');
}

// One machine and the state expected after its title screen. A name with a plus sign lists two
// cards, and in the cases below the adapter code is that of the card named first.
struct TitleCase {
  const char* machine;
  uint8_t adapterCode;
  int mode;  // BIOS mode after the title screen; -1: not looked at
  bool graphics;
};

TEST_F(ScreenTest, TitleScreenEntersTheGraphicsModeOfTheAdapter) {
  const TitleCase cases[] = {
      {"vga", 5, 18, true},     {"vga-mono", 5, 18, true}, {"mcga", 4, 6, true},
      {"ega", 3, 16, true},     {"ega-cd", 3, 16, true},   {"ega-mono", 3, 7, true},
      {"cga", 2, 6, true},      {"mda", 1, 7, false},      {"hgc", 6, 7, true},
      {"hgc-plus", 7, 7, true}, {"incolor", 8, 7, true},   {"none", 0, -1, false},
      {"cga+hgc", 2, 6, true},  {"hgc+cga", 6, 7, true},   {"hgc+vga", 6, 7, true},
      {"vga+hgc", 5, 18, true}, {"ega+hgc", 3, 16, true},  {"hgc+ega", 6, 7, true},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.machine);
    // Each case has a host of its own, so no key or hook carries over from the case before.
    WatchingHost host{platform::TypedKeyWord(' ')};
    StartProgram(c.machine, &host);
    const platform::MachineStop stop = platform::RunProgram([] {
      platform::StartConsole();
      ShowTitleScreen();
    });
    EXPECT_EQ(stop.reason, platform::StopReason::kExit);
    EXPECT_EQ(adapterCode, c.adapterCode);
    if (c.mode >= 0) {
      EXPECT_EQ(BiosMode(), c.mode);
      EXPECT_EQ(geometry.mode, c.mode);
    }
    // The mode alone cannot tell an MDA from a Hercules card, as both end in mode 7; this flag
    // does.
    EXPECT_EQ(graphicsActive, c.graphics);
  }
}

TEST_F(ScreenTest, MonochromeAdapterGetsTheMessageAndStaysInText) {
  TextScreen atDelay;
  // The message appears only after the key, too late for the capture at the key wait, so the delay
  // hook takes a second one while the message is up.
  host_.onDelay = [&](int) { atDelay = TextScreen::Capture(); };
  ShowAndCapture("mda", ShowTitleScreen);
  EXPECT_EQ(host_.delayedMilliseconds(), 3000);
  EXPECT_EQ(atDelay.Text(1, 1, 26), "Sorry, need graphics card.");
  EXPECT_TRUE(atDelay.Blank(1, 27, 80));
  EXPECT_TRUE(atDelay.Blank(2, 1, 80));
  EXPECT_EQ(BiosMode(), 7);
  EXPECT_FALSE(graphicsActive);
}

// OpenFramedWindow on its own, on a text screen cleared by InitDisplay.
class FrameTest : public ::testing::Test {
 protected:
  // InitDisplay has to run before a frame is drawn, as OpenFramedWindow takes the video segment
  // and the CGA flag from the display state. No key is queued because the frame routine reads
  // none.
  void SetUp() override {
    StartProgram("vga", &host_);
    platform::StartConsole();
    InitDisplay();
  }
  WatchingHost host_;
};

// The second frame starts in the row where the first one ends and has the same side columns, so it
// finds corners 200 and 188 there and turns them into the joins 204 and 185.
TEST_F(FrameTest, TopCornersJoinTheBottomCornersOfAFrameAbove) {
  OpenFramedWindow(10, 2, 30, 5, 1, 1, 0x1E, "");
  TextScreen s = TextScreen::Capture();
  EXPECT_EQ(s.Char(10, 2), 201);
  EXPECT_EQ(s.Char(30, 2), 187);
  OpenFramedWindow(10, 5, 30, 8, 1, 1, 0x1E, "");
  s = TextScreen::Capture();
  EXPECT_EQ(s.Char(10, 5), 204);
  EXPECT_EQ(s.Char(30, 5), 185);
  EXPECT_EQ(s.Char(20, 5), kDoubleHorizontal);
  EXPECT_EQ(s.Char(10, 8), 200);
  EXPECT_EQ(s.Char(30, 8), 188);
}

// A cell that is both a left and a right edge counts as left, and one that is both top and bottom
// counts as top. Reversed edges give empty loops, so those areas must stay blank.
TEST_F(FrameTest, NarrowFramesTakeTheCornersOfTheFirstTests) {
  OpenFramedWindow(5, 2, 5, 6, 1, 1, 0x1E, "");    // one column wide
  OpenFramedWindow(10, 2, 14, 2, 1, 1, 0x1E, "");  // one row high
  OpenFramedWindow(20, 9, 25, 8, 1, 1, 0x1E, "");  // top below bottom: nothing
  OpenFramedWindow(26, 2, 25, 6, 1, 1, 0x1E, "");  // left past right: nothing
  const TextScreen s = TextScreen::Capture();
  EXPECT_EQ(s.Char(5, 2), 201);
  for (int row = 3; row <= 5; ++row) EXPECT_EQ(s.Char(5, row), kDoubleVertical);
  EXPECT_EQ(s.Char(5, 6), 200);
  EXPECT_EQ(s.Char(10, 2), 201);
  EXPECT_EQ(s.Text(2, 11, 13), std::string(3, static_cast<char>(kDoubleHorizontal)));
  EXPECT_EQ(s.Char(14, 2), 187);
  EXPECT_TRUE(s.Blank(8, 20, 26));
  EXPECT_TRUE(s.Blank(9, 20, 26));
  EXPECT_TRUE(s.Blank(2, 20, 30));
}

// The X is written first to show that the frame does not clear its inside. The Z is written
// without moving the cursor, so it shows where the window starts: column 3 + 8 = 11, row 2 + 3 =
// 5.
TEST_F(FrameTest, InsideIsLeftAloneAndTheWindowStartsAtTheInsets) {
  platform::MoveCursor(20, 10);
  platform::WriteText("X");
  OpenFramedWindow(3, 2, 78, 23, 8, 3, 0x1E, " T ");
  platform::WriteText("Z");
  const TextScreen s = TextScreen::Capture();
  EXPECT_EQ(s.Char(20, 10), 'X');
  EXPECT_EQ(s.Char(11, 5), 'Z');
  // (78 - 1 - 3 - 3) div 2 + 1 + 3 = 39
  EXPECT_EQ(s.Text(2, 39, 41), " T ");
  EXPECT_EQ(s.Char(38, 2), kDoubleHorizontal);
  EXPECT_EQ(s.Char(42, 2), kDoubleHorizontal);
}

struct SnowCase {
  const char* machine;
  bool cga;
};

TEST(FrameSnowTest, OnlyACgaWaitsForRetraceAndBlanksTheVideo) {
  for (const SnowCase& c : {SnowCase{"cga", true}, SnowCase{"vga", false}, SnowCase{"hgc", false},
                            SnowCase{"cga+hgc", true}}) {
    SCOPED_TRACE(c.machine);
    WatchingHost host;
    platform::Machine& machine = StartProgram(c.machine, &host);
    platform::StartConsole();
    InitDisplay();
    ASSERT_EQ(cgaFlag, c.cga);
    const uint8_t modeControl = platform::PeekByte(0x40, 0x65);
    // Tracing starts only now, so the port accesses of InitDisplay stay out of the list.
    machine.SetPortTracing(true);
    OpenFramedWindow(3, 2, 78, 22, 8, 3, colours.textAttribute, "");
    const std::vector<platform::PortAccess>& trace = machine.portTrace();
    ASSERT_FALSE(trace.empty());
    const platform::PortAccess& last = trace.back();
    EXPECT_TRUE(last.isOut);
    EXPECT_EQ(last.port, 0x3D8);
    EXPECT_EQ(last.value, modeControl | 0x08);
    if (!c.cga) {
      // Without the CGA flag the closing video-enable write is the only port access.
      EXPECT_EQ(trace.size(), 1u);
      continue;
    }
    // Status reads until bit 3 shows, then the video-off write, all before
    // the frame (which makes no port access) and the video-on write.
    ASSERT_GE(trace.size(), 3u);
    // Index of the video-off write, second to last in the list. With three status reads the list
    // has five entries and off is 3; the size check above keeps the subtraction from wrapping.
    const std::size_t off = trace.size() - 2;
    for (std::size_t i = 0; i < off; ++i) {
      EXPECT_FALSE(trace[i].isOut);
      EXPECT_EQ(trace[i].port, 0x3DA);
      // Bit 3 may show only in the last read: the wait has to stop at the first read that has it.
      EXPECT_EQ((trace[i].value & 0x08) != 0, i + 1 == off) << "read " << i;
    }
    EXPECT_TRUE(trace[off].isOut);
    EXPECT_EQ(trace[off].port, 0x3D8);
    EXPECT_EQ(trace[off].value, modeControl & 0xF7);
  }
}

}  // namespace
}  // namespace kurvo
