/*
 * Drives the console functions on a simulated PC and checks what they leave in video memory, in
 * the BIOS data area and in the cursor they report. The fixture installs a machine with a given
 * card, attaches a scripted host that supplies keys and records delays, and only then starts the
 * console. Cells are read back through helpers that take absolute screen places, while the
 * console's own cursor counts from the corner of its window. The console state belongs to the
 * current machine, so a test that needs another card or a clean start installs again. Calls
 * expected to end the program go through RunProgram, which hands back why it stopped.
 */
#include "platform/text_console.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/bios.h"
#include "platform/exit.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/testing/scripted_host.h"

namespace platform {
namespace {

constexpr CardConfig kVgaCard{CardKind::kVga, DisplayKind::kAnalogColour};
constexpr CardConfig kCgaCard{CardKind::kCga, DisplayKind::kCgaColour};
constexpr CardConfig kMdaCard{CardKind::kMda, DisplayKind::kMonochrome};

struct Cell {
  uint8_t character;
  uint8_t attribute;
};

// Putting the mode in AX leaves AH at 0, the set-mode function of the video interrupt.
void BiosSetMode(uint8_t mode) {
  Registers regs;
  regs.ax = mode;
  VideoInterrupt(regs);
}

// Function 0Fh returns the mode in AL. Bit 7 is masked off because an EGA or VGA BIOS keeps the
// "do not clear memory" flag there; 83h would count as mode 3.
uint8_t BiosMode() {
  Registers regs;
  regs.ax = 0x0F00;
  VideoInterrupt(regs);
  return regs.al() & 0x7F;
}

class ConsoleTest : public ::testing::Test {
 protected:
  // A machine in the card's start-up text mode with the console started.
  void Install(const CardConfig& card) {
    // Tests may call this again, so machine_ must follow the newest machine: TearDown detaches the
    // host through it.
    machine_ = &InstallMachine(MachineConfig{{card}});
    machine_->SetHost(&host_);
    StartConsole();
  }
  void SetUp() override { Install(kVgaCard); }
  // The host is a member of the fixture and dies with it, so the machine must not keep pointing at
  // it.
  void TearDown() override { machine_->SetHost(nullptr); }

  // Asked afresh at each call, so the helpers follow a test that switches to the monochrome card.
  uint16_t segment() const { return BiosMode() == 7 ? 0xB000 : 0xB800; }
  // Two bytes per cell and a fixed 80 cells per row: column 5 of row 3 is (2 * 80 + 4) * 2 = 328.
  // The helpers built on it do not fit the 40-column modes.
  uint16_t Offset(int column, int row) const { return ((row - 1) * 80 + (column - 1)) * 2; }
  Cell At(int column, int row) const {
    uint16_t offset = Offset(column, row);
    return {PeekByte(segment(), offset), PeekByte(segment(), offset + 1)};
  }
  // The characters of columns first..last of a row.
  std::string RowText(int row, int first, int last) const {
    std::string text;
    // Both ends are included, so a range whose last column is below its first gives an empty
    // string.
    for (int column = first; column <= last; ++column)
      text += static_cast<char>(At(column, row).character);
    return text;
  }
  // Every cell of the 80x25 screen set to one character and attribute.
  void FillScreen(uint8_t character, uint8_t attribute) {
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        PokeByte(segment(), Offset(column, row), character);
        PokeByte(segment(), Offset(column, row) + 1, attribute);
      }
    }
  }
  // Takes window-relative places, unlike At and RowText; the two agree only while the window
  // starts at column 1, row 1.
  void ExpectCursor(int column, int row) const {
    EXPECT_EQ(CursorColumn(), column);
    EXPECT_EQ(CursorRow(), row);
  }

  ScriptedHost host_;
  Machine* machine_ = nullptr;
};

TEST_F(ConsoleTest, StartUpKeepsTextModesAndReplacesOthersByMode3) {
  struct Case {
    const char* name;
    CardConfig card;
    int modeBefore;  // -1: the card's own start-up mode
    uint8_t expected;
    int columns;
  } cases[] = {
      {"vga mode 3 stays", kVgaCard, -1, 3, 80},    {"vga mode 18 becomes 3", kVgaCard, 18, 3, 80},
      {"vga mode 6 becomes 3", kVgaCard, 6, 3, 80}, {"vga mode 1 stays", kVgaCard, 1, 1, 40},
      {"cga mode 6 becomes 3", kCgaCard, 6, 3, 80}, {"mda mode 7 stays", kMdaCard, -1, 7, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Install is not used here, because the mode has to be set between installing the machine and
    // starting the console.
    machine_ = &InstallMachine(MachineConfig{{c.card}});
    machine_->SetHost(&host_);
    if (c.modeBefore >= 0) BiosSetMode(static_cast<uint8_t>(c.modeBefore));
    // A new console already has attribute 07h, so another value is set first; otherwise the check
    // below would pass even if the start did not reset it.
    SetTextAttribute(0x4E);
    StartConsole();
    EXPECT_EQ(ConsoleStartupMode(), c.expected);
    EXPECT_EQ(BiosMode(), c.expected);
    EXPECT_EQ(TextAttribute(), 0x07);
    // The window is the whole screen: its last cell can be reached, one
    // column further cannot.
    MoveCursor(c.columns, 25);
    ExpectCursor(c.columns, 25);
    // One column too far (41 in mode 1, 81 elsewhere) must be ignored, which leaves the cursor
    // where the last move put it.
    MoveCursor(c.columns + 1, 1);
    ExpectCursor(c.columns, 25);
  }
}

TEST_F(ConsoleTest, WritesCharacterThenAttributeIntoTextMemory) {
  struct Case {
    const char* name;
    CardConfig card;
    uint16_t segment;
  } cases[] = {
      {"colour text at B800", kVgaCard, 0xB800},
      {"cga text at B800", kCgaCard, 0xB800},
      {"mono text at B000", kMdaCard, 0xB000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install(c.card);
    SetTextAttribute(0x1E);
    MoveCursor(5, 3);
    WriteText("AB");
    // Column 5, row 3 counted from 0 is column 4, row 2. The offset is written out here rather
    // than taken from the helper, as is the segment in the table.
    uint16_t offset = (2 * 80 + 4) * 2;
    EXPECT_EQ(PeekByte(c.segment, offset), 'A');
    EXPECT_EQ(PeekByte(c.segment, offset + 1), 0x1E);
    EXPECT_EQ(PeekByte(c.segment, offset + 2), 'B');
    EXPECT_EQ(PeekByte(c.segment, offset + 3), 0x1E);
    ExpectCursor(7, 3);
    // The BIOS cursor of page 0 follows, counted from 0.
    EXPECT_EQ(PeekByte(kBiosDataSegment, 0x50), 6);
    EXPECT_EQ(PeekByte(kBiosDataSegment, 0x51), 2);
  }
}

TEST_F(ConsoleTest, FollowsTheBiosCursor) {
  // The BIOS bytes count from 0, column at 50h and row at 51h, so 9 and 4 read back as column 10,
  // row 5.
  PokeByte(kBiosDataSegment, 0x50, 9);
  PokeByte(kBiosDataSegment, 0x51, 4);
  ExpectCursor(10, 5);
  WriteText("Q");
  EXPECT_EQ(At(10, 5).character, 'Q');
  // A BIOS cursor outside the window (a mode set homes it) does not take
  // output out of the window: it starts at the nearest window cell.
  SetWindow(11, 5, 80, 25);
  PokeByte(kBiosDataSegment, 0x50, 0);
  PokeByte(kBiosDataSegment, 0x51, 0);
  // The BIOS cursor stands at screen cell (1, 1), left of and above the window, so output is
  // pulled to the window's corner (11, 5).
  WriteText("R");
  EXPECT_EQ(At(1, 1).character, ' ');
  EXPECT_EQ(At(11, 5).character, 'R');
}

// The text of 23 characters in a field of 51 gets 28 blanks, so it starts in column 29 and leaves
// the cursor at 29 + 23 = 52. An empty text still pads out its whole field.
TEST_F(ConsoleTest, FieldWidthRightAlignsWithBlanksFirst) {
  struct Case {
    const char* text;
    int width;
    int firstTextColumn;
    int cursorAfter;
  } cases[] = {
      {"Hit any key to continue", 51, 29, 52},
      {"ABC", 2, 1, 4},  // a field narrower than the text cuts nothing
      {"ABC", 0, 1, 4},
      {"", 3, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.width));
    // A background of another character and attribute tells blanks that were written from cells
    // that were never touched.
    FillScreen('x', 0x01);
    SetTextAttribute(0x2F);
    MoveCursor(1, 25);
    WriteText(c.text, c.width);
    for (int column = 1; column < c.firstTextColumn; ++column) {
      EXPECT_EQ(At(column, 25).character, ' ') << "column " << column;
      EXPECT_EQ(At(column, 25).attribute, 0x2F) << "column " << column;
    }
    std::string text = c.text;
    EXPECT_EQ(RowText(25, c.firstTextColumn, c.cursorAfter - 1), text);
    // The cell under the cursor keeps its fill, which shows that output stopped exactly at the
    // field's end.
    EXPECT_EQ(At(c.cursorAfter, 25).character, 'x');
    ExpectCursor(c.cursorAfter, 25);
  }
}

TEST_F(ConsoleTest, WindowConfinesCursorAndLineEnds) {
  // This window is 70 columns by 21 rows, the sizes the limits below come from.
  SetWindow(11, 5, 80, 25);
  ExpectCursor(1, 1);
  WriteText("Hi");
  EXPECT_EQ(RowText(5, 11, 12), "Hi");
  WriteLineEnd();
  ExpectCursor(1, 2);
  WriteText("AB\r\nCD");
  EXPECT_EQ(RowText(6, 11, 12), "AB");
  EXPECT_EQ(RowText(7, 11, 12), "CD");
  ExpectCursor(3, 3);
  // Window-relative positioning, and places outside the window ignored.
  MoveCursor(70, 20);
  ExpectCursor(70, 20);
  // Relative (70, 20) is screen cell (80, 24), the window's right edge. The cursor wraps to row
  // 21, the window's last, so nothing scrolls yet.
  WriteText("Z");
  EXPECT_EQ(At(80, 24).character, 'Z');
  ExpectCursor(1, 21);
  MoveCursor(3, 4);
  // Each place is one step past a single edge: column 71 of 70, row 22 of 21, and column or row 0.
  const std::pair<int, int> outside[] = {{71, 1}, {1, 22}, {0, 1}, {1, 0}};
  for (auto [column, row] : outside) {
    MoveCursor(column, row);
    ExpectCursor(3, 4);
  }
}

TEST_F(ConsoleTest, BackspaceAndBellMoveWithinTheRow) {
  SetWindow(10, 2, 30, 4);
  // Backspace only moves the cursor: B stays in column 11 until C overwrites it.
  WriteText("AB\bC");
  EXPECT_EQ(RowText(2, 10, 11), "AC");
  WriteText("\r\b\aD");  // no step back past the left edge; the bell writes nothing
  EXPECT_EQ(RowText(2, 10, 11), "DC");
  ExpectCursor(2, 1);
}

TEST_F(ConsoleTest, BadWindowsAreIgnored) {
  SetWindow(5, 5, 20, 10);
  // The cursor is moved off the corner because an accepted window would send it to (1, 1); staying
  // at (3, 2) shows that the call did nothing.
  MoveCursor(3, 2);
  struct Bad {
    int left, top, right, bottom;
  } bads[] = {
      {0, 1, 80, 25}, {1, 0, 80, 25}, {1, 1, 81, 25}, {1, 1, 80, 26}, {6, 1, 5, 25}, {1, 9, 80, 8},
  };
  // Each entry breaks one rule: left or top below 1, right above 80, bottom above 25, left past
  // right, top past bottom.
  for (const Bad& b : bads) {
    SCOPED_TRACE(std::to_string(b.left) + "," + std::to_string(b.top) + "," +
                 std::to_string(b.right) + "," + std::to_string(b.bottom));
    SetWindow(b.left, b.top, b.right, b.bottom);
    ExpectCursor(3, 2);
  }
  WriteText("W");
  // Relative (3, 2) in the old window is screen cell (5 + 2, 5 + 1), so the window itself has
  // survived too.
  EXPECT_EQ(At(7, 6).character, 'W');
  SetWindow(20, 25, 20, 25);  // a single cell fits
  ExpectCursor(1, 1);
}

TEST_F(ConsoleTest, OutputWrapsAtTheWindowsRightEdge) {
  SetWindow(10, 3, 14, 6);
  // The window is five columns wide, so F, the sixth character, starts the second row.
  WriteText("ABCDEFG");
  EXPECT_EQ(RowText(3, 10, 14), "ABCDE");
  EXPECT_EQ(RowText(4, 10, 11), "FG");
  ExpectCursor(3, 2);
}

TEST_F(ConsoleTest, ScrollingMovesOnlyTheWindow) {
  // Each row its own character, so that a row moved into another shows.
  auto rowMark = [](int row) { return static_cast<char>('a' + row - 1); };
  // Row 1 is filled with 'a', row 5 with 'e' and so on to 'y' in row 25.
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      PokeByte(segment(), Offset(column, row), rowMark(row));
      PokeByte(segment(), Offset(column, row) + 1, 0x01);
    }
  }
  SetTextAttribute(0x1F);
  SetWindow(10, 5, 14, 7);
  // The window has three rows, so the third line end scrolls it once and "1111" is lost. The lines
  // are four characters in a five-column window, which leaves the old marks in column 14: 'f' from
  // row 6 ends up in row 5 beside "2222".
  WriteText("1111\r\n2222\r\n3333\r\n44");
  // The window's untouched last column moves up with the rest.
  EXPECT_EQ(RowText(5, 10, 14), std::string("2222") + rowMark(6));
  EXPECT_EQ(RowText(6, 10, 14), std::string("3333") + rowMark(7));
  EXPECT_EQ(RowText(7, 10, 14), "44   ");
  // This cell held 'g' in attribute 01h; the scroll must blank it in the current attribute, not
  // just move rows.
  EXPECT_EQ(At(14, 7).attribute, 0x1F);
  ExpectCursor(3, 3);
  // Around the window nothing moved.
  for (int row = 4; row <= 8; ++row) {
    std::string marks(80, rowMark(row));
    EXPECT_EQ(RowText(row, 1, 9), marks.substr(0, 9)) << "row " << row;
    EXPECT_EQ(RowText(row, 15, 80), marks.substr(0, 66)) << "row " << row;
    EXPECT_EQ(At(15, row).attribute, 0x01) << "row " << row;
  }
  EXPECT_EQ(RowText(4, 10, 14), std::string(5, rowMark(4)));
  EXPECT_EQ(RowText(8, 10, 14), std::string(5, rowMark(8)));
}

TEST_F(ConsoleTest, WritingTheLastCellScrollsTheScreen) {
  FillScreen('x', 0x07);
  MoveCursor(80, 25);
  // The wrap happens as soon as the last column is filled, not at the next character, so filling
  // the bottom right cell scrolls at once and moves Z to row 24.
  WriteText("Z");
  EXPECT_EQ(At(80, 24).character, 'Z');
  EXPECT_EQ(RowText(25, 1, 80), std::string(80, ' '));
  ExpectCursor(1, 25);
}

TEST_F(ConsoleTest, ClearScreenFillsTheWindowWithTheAttribute) {
  struct Case {
    const char* name;
    CardConfig card;
  } cases[] = {{"vga", kVgaCard}, {"mda", kMdaCard}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install(c.card);
    FillScreen('x', 0x01);
    SetTextAttribute(0x4E);
    SetWindow(3, 2, 78, 23);
    // Away from the corner, so that the check after clearing proves the cursor was sent home.
    MoveCursor(5, 5);
    ClearScreen();
    ExpectCursor(1, 1);
    EXPECT_EQ(At(3, 2).character, ' ');
    EXPECT_EQ(At(3, 2).attribute, 0x4E);
    EXPECT_EQ(At(78, 23).character, ' ');
    EXPECT_EQ(At(78, 23).attribute, 0x4E);
    // These four cells lie just outside the left, right, top and bottom edges and must keep the
    // fill.
    EXPECT_EQ(At(2, 2).character, 'x');
    EXPECT_EQ(At(79, 23).character, 'x');
    EXPECT_EQ(At(3, 1).character, 'x');
    EXPECT_EQ(At(78, 24).attribute, 0x01);
  }
}

TEST_F(ConsoleTest, SetTextModeResetsAttributeWindowAndCursor) {
  SetTextAttribute(0x1F);
  SetWindow(11, 5, 80, 25);
  MoveCursor(4, 4);
  SetTextMode(3);
  EXPECT_EQ(BiosMode(), 3);
  EXPECT_EQ(TextAttribute(), 0x07);
  ExpectCursor(1, 1);
  // The old window of 70 by 21 would ignore this move, so reaching the corner proves that the
  // window is the whole screen again.
  MoveCursor(80, 25);
  ExpectCursor(80, 25);
}

TEST_F(ConsoleTest, OutputFollowsTheModeTheBiosSet) {
  // A monochrome card answers every mode request with mode 7.
  Install(kMdaCard);
  SetTextMode(3);
  ASSERT_EQ(BiosMode(), 7);
  // Choosing the segment from the requested mode 3 would put M at B800h; it has to come from the
  // mode the BIOS reports.
  WriteText("M");
  EXPECT_EQ(PeekByte(0xB000, 0), 'M');
  EXPECT_EQ(PeekByte(0xB000, 1), 0x07);
}

TEST_F(ConsoleTest, ExtendedKeysComeInTwoCalls) {
  struct Case {
    const char* name;
    uint16_t key;
    uint8_t second;
  } cases[] = {{"F1", kF1Key, 0x3B}, {"Left", kLeftKey, 0x4B}, {"Alt-Q", AltKeyWord('Q'), 0x10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_.AddKey(c.key);
    EXPECT_EQ(ReadKey(), 0);
    // Counted between the two calls, so that a second call going back to the host for a key would
    // show. The waiting scan code also has to make KeyPressed true.
    int waits = host_.keyWaits();
    EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(ReadKey(), c.second);
    EXPECT_EQ(host_.keyWaits(), waits) << "the second half must not wait";
    EXPECT_FALSE(KeyPressed());
  }
}

TEST_F(ConsoleTest, OrdinaryKeysComeInOneCall) {
  host_.AddKey(TypedKeyWord('a'));
  host_.AddKey(kCtrlCKey);  // Ctrl-C is just a character here
  host_.AddKey(kEscKey);
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKey(), 3);
  EXPECT_EQ(ReadKey(), 0x1B);
}

TEST_F(ConsoleTest, KeyPressedTestsTheBiosBuffer) {
  EXPECT_FALSE(KeyPressed());
  machine_->keyboard().Push(TypedKeyWord('k'));
  EXPECT_TRUE(KeyPressed());
  // KeyPressed must only look: the key is still there to be read.
  EXPECT_EQ(ReadKey(), 'k');
}

TEST_F(ConsoleTest, CtrlBreakEndsTheProgramAtTheNextKeyReadOrOutput) {
  struct Case {
    const char* name;
    bool pushedBefore;  // already in the buffer, else it comes during the key wait
    void (*next)();
  } cases[] = {
      {"read key, break during the wait", false, [] { ReadKey(); }},
      {"read key, break already pressed", true, [] { ReadKey(); }},
      {"write text", true, [] { WriteText("never"); }},
      {"line end", true, [] { WriteLineEnd(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new machine for each case, since the one before was stopped by a break.
    Install(kVgaCard);
    ClearScreen();
    if (c.pushedBefore) {
      // Pushed straight into the buffer, the break is pending before the call; queued with the
      // host, it arrives only while ReadKey waits.
      machine_->keyboard().Push(kCtrlBreakKey);
    } else {
      host_.AddKey(kCtrlBreakKey);
    }
    // A function that simply returns also stops with kExit, so it is the exit code 255 that
    // identifies the break.
    MachineStop stop = RunProgram(c.next);
    EXPECT_EQ(stop.reason, StopReason::kExit);
    EXPECT_EQ(stop.exitCode, 255);
    EXPECT_FALSE(machine_->keyboard().breakPending());
    EXPECT_EQ(At(1, 1).character, ' ') << "nothing written after the break";
    ExpectCursor(1, 1);
    // The host serves all the cases, and a key left in its queue would reach the next one.
    host_.keys().clear();
  }
}

TEST_F(ConsoleTest, CtrlBreakComesBeforeAPendingScanCode) {
  host_.AddKey(kF1Key);
  ASSERT_EQ(ReadKey(), 0);
  machine_->keyboard().Push(kCtrlBreakKey);
  // The scan code of F1 is still owed at this point; the break must win over handing it out.
  MachineStop stop = RunProgram([] { ReadKey(); });
  EXPECT_EQ(stop.reason, StopReason::kExit);
  EXPECT_EQ(stop.exitCode, 255);
}

TEST_F(ConsoleTest, DelayIsAHostTurn) {
  Delay(3000);
  Delay(0);
  EXPECT_EQ(host_.delayedMilliseconds(), 3000);
  // With no host to take the turn, the same delay must still lead to an exit with code 0.
  machine_->SetHost(nullptr);
  MachineStop stop = RunProgram([] { Delay(3000); });
  EXPECT_EQ(stop.reason, StopReason::kExit);
  EXPECT_EQ(stop.exitCode, 0);
}

}  // namespace
}  // namespace platform
