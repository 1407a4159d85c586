/*
 * Checks the video service of INT 10h on machines installed by name. The tests call it through
 * CallVideo and then look at what it left behind: the BIOS data area, video memory, the bit
 * planes, or the registers of the card. They cover setting a mode, clearing and scrolling a
 * window, the cursor and teletype output. Many run one body over a table of machines, and
 * SCOPED_TRACE names the entry that failed.
 */
#include <gtest/gtest.h>

#include "platform/bios.h"
#include "platform/ega_vga.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/system_bus.h"
#include "platform/testing/machine_by_name.h"

namespace platform {
namespace {

// AH is the function and AL its argument, so a bare mode number in ax sets that mode. The record
// comes back as the service left it, which is how answers are read.
Registers CallVideo(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Registers regs;
  regs.ax = ax;
  regs.bx = bx;
  regs.cx = cx;
  regs.dx = dx;
  VideoInterrupt(regs);
  return regs;
}

// The mode expected afterwards may differ from the one requested: "ega-mono" asked for 3 ends in
// 7. In a refused case the last three members are not looked at.
struct ModeCase {
  const char* machine;
  uint8_t requested;
  int mode;  // -1: refused, the start mode stays
  uint8_t rowsMinusOne;
  uint8_t charHeight;
  uint16_t crtcPort;
};

// Rows less one times character height follow the mode: mode 18 has 30 rows of 16 lines, 480 in
// all. The "cga", "mda", "hgc" and "incolor" cases expect 0 in both bytes, which belong to EGA,
// VGA and MCGA.
TEST(SetMode, LeavesTheDataAreaTheGeometryReaderUsesOrRefuses) {
  const ModeCase cases[] = {
      {"vga", 3, 3, 24, 16, 0x3D4},
      {"vga", 6, 6, 24, 8, 0x3D4},
      {"vga", 7, 7, 24, 14, 0x3B4},
      {"vga", 16, 16, 24, 14, 0x3D4},
      {"vga", 18, 18, 29, 16, 0x3D4},
      {"vga", 13, 13, 24, 8, 0x3D4},
      {"vga", 19, 19, 24, 8, 0x3D4},
      {"vga", 8, -1, 0, 0, 0},
      {"vga-mono", 3, 3, 24, 16, 0x3B4},
      {"vga-mono", 18, 18, 29, 16, 0x3B4},
      {"ega", 3, 3, 24, 14, 0x3D4},
      {"ega", 6, 6, 24, 8, 0x3D4},
      {"ega", 16, 16, 24, 14, 0x3D4},
      {"ega", 18, -1, 0, 0, 0},
      {"ega", 7, -1, 0, 0, 0},
      {"ega-cd", 3, 3, 24, 8, 0x3D4},
      {"ega-mono", 7, 7, 24, 14, 0x3B4},
      {"ega-mono", 3, 7, 24, 14, 0x3B4},
      {"ega-mono", 16, 7, 24, 14, 0x3B4},
      {"ega-mono", 15, 15, 24, 14, 0x3B4},
      {"ega-mono", 18, -1, 0, 0, 0},
      {"mcga", 3, 3, 24, 16, 0x3D4},
      {"mcga", 6, 6, 24, 8, 0x3D4},
      {"mcga", 17, 17, 29, 16, 0x3D4},
      {"mcga", 19, 19, 24, 8, 0x3D4},
      {"mcga", 16, -1, 0, 0, 0},
      {"cga", 6, 6, 0, 0, 0x3D4},
      {"cga", 7, -1, 0, 0, 0},
      {"cga", 16, -1, 0, 0, 0},
      {"mda", 3, 7, 0, 0, 0x3B4},
      {"hgc", 6, 7, 0, 0, 0x3B4},
      {"incolor", 18, 7, 0, 0, 0x3B4},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(std::string(c.machine) + " mode " + std::to_string(c.requested));
    InstallMachineByName(c.machine);
    // Taken before the call, because a refusal is recognised by this mode still standing.
    const uint8_t startMode = PeekByte(0x40, 0x49);
    const uint16_t startSegment = startMode == 7 ? 0xB000 : 0xB800;
    // A mark in the start mode's own memory: a mode set clears the screen, so its survival shows
    // that a refused request touched nothing.
    PokeByte(startSegment, 0, 'Z');
    CallVideo(c.requested);
    if (c.mode < 0) {
      EXPECT_EQ(PeekByte(0x40, 0x49), startMode);
      EXPECT_EQ(PeekByte(startSegment, 0), 'Z');  // nothing was cleared
      continue;
    }
    const Registers read = CallVideo(0x0F00);
    EXPECT_EQ(read.al(), c.mode);
    EXPECT_EQ(PeekByte(0x40, 0x49), c.mode);
    // Worked out from the mode that resulted, not from the one requested.
    const uint16_t columns =
        (c.mode <= 1 || c.mode == 4 || c.mode == 5 || c.mode == 13 || c.mode == 19) ? 40 : 80;
    EXPECT_EQ(PeekWord(0x40, 0x4A), columns);
    EXPECT_EQ(read.ah(), columns);
    EXPECT_EQ(read.bh(), 0);
    EXPECT_EQ(PeekByte(0x40, 0x84), c.rowsMinusOne);
    EXPECT_EQ(PeekByte(0x40, 0x85), c.charHeight);
    EXPECT_EQ(PeekWord(0x40, 0x63), c.crtcPort);
    EXPECT_EQ(PeekByte(0x40, 0x62), 0);
    EXPECT_EQ(PeekWord(0x40, 0x4E), 0);
  }
}

// The page size is what the BIOS reserves, not what the picture fills: 80 by 25 cells take 4000
// bytes of 1000h (4096), and 40 by 25 take 2000 of 0800h (2048).
TEST(SetMode, WritesTheCgaModeControlAndPaletteBytes) {
  const struct {
    const char* machine;
    uint8_t mode, modeControl, palette;
    uint16_t pageSize;
  } cases[] = {{"cga", 3, 0x29, 0x30, 0x1000},  {"cga", 6, 0x1E, 0x3F, 0x4000},
               {"cga", 4, 0x2A, 0x30, 0x4000},  {"mda", 7, 0x29, 0x30, 0x1000},
               {"vga", 18, 0x29, 0x30, 0xA000}, {"vga", 1, 0x28, 0x30, 0x0800}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.machine);
    InstallMachineByName(c.machine);
    CallVideo(c.mode);
    EXPECT_EQ(PeekByte(0x40, 0x65), c.modeControl);
    EXPECT_EQ(PeekByte(0x40, 0x66), c.palette);
    EXPECT_EQ(PeekWord(0x40, 0x4C), c.pageSize);
  }
}

TEST(SetMode, ClearsVideoMemoryUnlessBitSevenAsks) {
  InstallMachineByName("vga");
  CallVideo(18);
  PokeByte(0xA000, 100, 0xAA);
  // Bit 7 of AL (here 92h) sets the same mode but keeps memory, so the byte must outlive this call
  // and fall to the next.
  CallVideo(0x80 | 18);
  EXPECT_EQ(PeekByte(0xA000, 100), 0xAA);
  CallVideo(18);
  EXPECT_EQ(PeekByte(0xA000, 100), 0x00);

  InstallMachineByName("cga");
  PokeByte(0xB800, 10, 'Q');
  CallVideo(0x83);
  EXPECT_EQ(PeekByte(0xB800, 10), 'Q');
  CallVideo(0x03);
  // Cleared text memory is not zero: each cell is a blank (20h) in attribute 07h. Offset 10 is the
  // character of cell 5.
  EXPECT_EQ(PeekWord(0xB800, 10), 0x0720);
}

TEST(SetMode, ProgramsTheGraphicsControllerDefaults) {
  for (const char* name : {"vga", "ega"}) {
    SCOPED_TRACE(name);
    Machine& machine = InstallMachineByName(name);
    // Upsets the registers first, index port then data port, so that the defaults below can only
    // come from the mode set. 0Ah in register 5 is write mode 2 with read mode 1; the bit mask and
    // the map mask are cut down to one bit.
    Out(0x3CE, 0x05);
    Out(0x3CF, 0x0A);
    Out(0x3CE, 0x08);
    Out(0x3CF, 0x01);
    Out(0x3C4, 0x02);
    Out(0x3C5, 0x01);
    CallVideo(16);
    // The cast holds only because both machines in the list have an EGA or VGA as card 0.
    const auto& card = static_cast<const EgaVga&>(machine.bus().card(0));
    EXPECT_EQ(card.graphics().mode & 0x0B, 0x00);  // write mode 0, read mode 0
    EXPECT_EQ(card.graphics().bitMask, 0xFF);
    EXPECT_EQ(card.graphics().colourDontCare, 0x0F);
    EXPECT_EQ(card.graphics().dataRotate, 0x00);
    EXPECT_EQ(card.graphics().enableSetReset, 0x00);
    EXPECT_EQ(card.sequencer().mapMask, 0x0F);
  }
}

TEST(ClearWindow, TextModesFillTheWindowWithBlanksInTheAttribute) {
  for (const char* name : {"vga", "cga", "mda", "ega-mono", "hgc"}) {
    SCOPED_TRACE(name);
    InstallMachineByName(name);
    // No mode is set here, so the start mode decides where the text lies: B000h for mode 7, B800h
    // for the others.
    const uint16_t segment = PeekByte(0x40, 0x49) == 7 ? 0xB000 : 0xB800;
    for (uint16_t i = 0; i < 2000; ++i) PokeWord(segment, static_cast<uint16_t>(2 * i), 0x0741);
    CallVideo(0x0600, 0x1E00, 0x0203, 0x0405);  // rows 2-4, columns 3-5
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        const bool inside = row >= 2 && row <= 4 && column >= 3 && column <= 5;
        // Each cell is a word with the attribute high, so BH = 1Eh gives 1E20h. Row 2, column 3
        // lies at (2 * 80 + 3) * 2 = 326. Checking the whole screen also catches a window that
        // spills over its edges.
        EXPECT_EQ(PeekWord(segment, static_cast<uint16_t>((row * 80 + column) * 2)),
                  inside ? 0x1E20 : 0x0741)
            << row << "," << column;
      }
    }
  }
}

TEST(ClearWindow, ScrollsUpAndDown) {
  InstallMachineByName("cga");
  // Marks the first cell of each row with a letter, 'a' to 'y', so that a row can be recognised
  // after it has moved.
  for (uint16_t row = 0; row < 25; ++row)
    PokeByte(0xB800, static_cast<uint16_t>(row * 160), 'a' + row);
  // AL = 2 moves the full screen (0,0 to 24,79) up two rows: 'c' comes to the top, 'y' to row 22,
  // and rows 23 and 24 turn blank.
  CallVideo(0x0602, 0x0700, 0x0000, 0x184F);
  EXPECT_EQ(PeekByte(0xB800, 0), 'c');
  EXPECT_EQ(PeekByte(0xB800, 22 * 160), 'a' + 24);
  EXPECT_EQ(PeekByte(0xB800, 23 * 160), ' ');
  // AH = 07h moves down instead: the top row turns blank and 'c' goes to row 1.
  CallVideo(0x0701, 0x0700, 0x0000, 0x184F);
  EXPECT_EQ(PeekByte(0xB800, 0), ' ');
  EXPECT_EQ(PeekByte(0xB800, 160), 'c');
}

// In the planar modes the window's pixels take the colour, and the graphics
// controller is left as the BIOS leaves it.
TEST(ClearWindow, PlanarModesPaintTheColour) {
  const struct {
    const char* machine;
    uint8_t mode;
    int rows, charHeight;
  } cases[] = {{"vga", 18, 30, 16}, {"vga", 16, 25, 14}, {"ega", 16, 25, 14}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.machine);
    Machine& machine = InstallMachineByName(c.machine);
    CallVideo(c.mode);
    // DH is the last row and DL column 79, for 30 rows 1D4Fh. Colour 5 is 0101 in binary, so
    // planes 0 and 2 fill and planes 1 and 3 stay clear.
    CallVideo(0x0600, 0x0500, 0x0000, static_cast<uint16_t>(((c.rows - 1) << 8) | 79));
    const SystemBus& bus = machine.bus();
    // The last byte of the picture in a plane, at 80 bytes a line: 30 * 16 * 80 - 1 = 38399 in
    // mode 18.
    const int lastByte = c.rows * c.charHeight * 80 - 1;
    for (int at : {0, 1234, lastByte}) {
      EXPECT_EQ(bus.Plane(0)[at], 0xFF);
      EXPECT_EQ(bus.Plane(1)[at], 0x00);
      EXPECT_EQ(bus.Plane(2)[at], 0xFF);
      EXPECT_EQ(bus.Plane(3)[at], 0x00);
    }
    // The byte after the picture must stay clear, or the fill ran too far.
    EXPECT_EQ(bus.Plane(0)[lastByte + 1], 0x00);
    const auto& card = static_cast<const EgaVga&>(bus.card(0));
    EXPECT_EQ(card.graphics().enableSetReset, 0x00);
    EXPECT_EQ(card.graphics().setReset, 0x00);
    EXPECT_EQ(card.graphics().bitMask, 0xFF);
    EXPECT_EQ(card.graphics().mode & 3, 0);
    // A window: text row 1, columns 2-3 only.
    CallVideo(0x0600, 0x0200, 0x0102, 0x0103);
    // Colour 2 sets plane 1, which colour 5 left clear, so this plane shows just where the window
    // went. In mode 18 row 1 begins at 16 * 80 = 1280: byte 1282 is inside, 1281 and 1284 lie on
    // either side.
    EXPECT_EQ(bus.Plane(1)[c.charHeight * 80 + 2], 0xFF);
    EXPECT_EQ(bus.Plane(1)[c.charHeight * 80 + 4], 0x00);
    EXPECT_EQ(bus.Plane(1)[c.charHeight * 80 + 1], 0x00);
  }
}

TEST(ClearWindow, CgaLayoutFillsBothBanksWithTheByte) {
  for (const char* name : {"cga", "vga", "mcga"}) {
    SCOPED_TRACE(name);
    InstallMachineByName(name);
    CallVideo(6);
    CallVideo(0x0600, 0x5500, 0x0000, 0x184F);
    // Even lines lie from 0 and odd lines from 2000h, 100 lines of 80 bytes each, so each bank
    // ends at 99 * 80 + 79 = 7999. BH is written as it is, not as a colour.
    for (uint16_t offset : {0, 79, 0x2000, 0x2000 + 99 * 80 + 79, 99 * 80 + 79}) {
      EXPECT_EQ(PeekByte(0xB800, offset), 0x55) << offset;
    }
    // Offset 8000 is the first byte behind the even bank's picture and must not be filled.
    EXPECT_EQ(PeekByte(0xB800, 100 * 80), 0x00);
  }
}

TEST(Cursor, PositionsAreKeptPerPageAndReadBack) {
  InstallMachineByName("vga");
  CallVideo(0x0200, 0x0000, 0, 0x0A05);
  // BH = 1 moves the cursor of page 1, which is not the one shown; page 0's position must stay as
  // it was.
  CallVideo(0x0200, 0x0100, 0, 0x0102);
  EXPECT_EQ(CallVideo(0x0300, 0x0000).dx, 0x0A05);
  EXPECT_EQ(CallVideo(0x0300, 0x0100).dx, 0x0102);
  EXPECT_EQ(PeekWord(0x40, 0x50), 0x0A05);
  // Register 0Fh of the CRTC is the low byte of the cursor address. It still holds page 0's place,
  // 805 = 325h, less 300h = 25h.
  Out(0x3D4, 0x0F);
  EXPECT_EQ(In(0x3D5), 10 * 80 + 5 - 0x300);  // low byte of 805
}

TEST(Teletype, WritesAdvancesAndScrolls) {
  InstallMachineByName("cga");
  CallVideo(0x0200, 0, 0, 0x184E);  // row 24, column 78
  CallVideo(0x0E41);
  CallVideo(0x0E42);  // fills the last cell and scrolls
  // Both characters were written in row 24 and stand in row 23 after the scroll; the cursor is
  // then at row 24, column 0.
  EXPECT_EQ(PeekByte(0xB800, (23 * 80 + 78) * 2), 'A');
  EXPECT_EQ(PeekByte(0xB800, (23 * 80 + 79) * 2), 'B');
  EXPECT_EQ(CallVideo(0x0300).dx, 0x1800);
}

}  // namespace
}  // namespace platform
