/*
 * Sets up emulated machines through their video interrupt, ports and memory, then checks the
 * pictures that the scan-out makes of them. The helpers for ports, memory and modes take no
 * machine argument and act on the machine InstallMachineByName put in place, so an install has to
 * come first, then the mode, then the registers and bytes. Expected dots are worked out here from
 * the bytes written, often from a function that can be called again for the same index, so no
 * stored images are needed. Later tests hold different routes to one picture against each other:
 * whole, in bands, packed for PNG, and as lists of used colours or changed rows.
 */
#include "platform/scanout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/fonts.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/render.h"
#include "platform/system_bus.h"
#include "platform/testing/machine_by_name.h"
#include "platform/video_ports.h"

namespace platform {
namespace {

// An RGB value that EXPECT_EQ can compare and, through operator<< below, print when a check fails.
struct Colour {
  uint8_t r, g, b;
  bool operator==(const Colour&) const = default;
};

// A colour bit gives AAh and intensity adds 55h to all three components: blue is (0, 0, AAh),
// bright blue (55h, 55h, FFh).
constexpr Colour kBlack{0, 0, 0};
constexpr Colour kBlue{0x00, 0x00, 0xAA};
constexpr Colour kBrightBlue{0x55, 0x55, 0xFF};
constexpr Colour kYellow{0xFF, 0xFF, 0x55};
constexpr Colour kWhite{0xFF, 0xFF, 0xFF};
constexpr Colour kGrey{0xAA, 0xAA, 0xAA};

// The components are widened to int because a stream prints a uint8_t as a character.
std::ostream& operator<<(std::ostream& out, const Colour& c) {
  return out << "rgb(" << int{c.r} << "," << int{c.g} << "," << int{c.b} << ")";
}

// Rows lie one after another, three bytes a dot: in a picture 640 wide, (9, 6) starts at byte (6 *
// 640 + 9) * 3 = 11547. The index is not checked, so x and y must lie inside the picture.
Colour At(const Picture& picture, int x, int y) {
  const uint8_t* dot = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
  return {dot[0], dot[1], dot[2]};
}

void SetMode(uint8_t mode) {
  Registers regs;
  // A mode number fits in AL and leaves AH at 0, which is the video interrupt's function to set a
  // mode.
  regs.ax = mode;
  VideoInterrupt(regs);
}

// A lit and an unlit dot of a glyph: (row, column) inside the cell.
struct GlyphDots {
  // -1 means not found. A solid glyph leaves the dark pair at -1 and a blank one the lit pair, so
  // the glyph looked up needs dots of both kinds.
  int litRow = -1, litColumn = -1, darkRow = -1, darkColumn = -1;
};

// Finds the first lit and the first unlit dot in reading order. The font holds `height` bytes a
// glyph, one per row with the leftmost dot in bit 7, so in a 16-row font 'A' (65) starts at byte
// 1040. Just the eight stored columns are searched, even where the card's cells are nine dots
// wide.
GlyphDots DotsOf(const uint8_t* font, int height, int code) {
  GlyphDots dots;
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < 8; ++column) {
      const bool lit = (font[code * height + row] >> (7 - column)) & 1;
      if (lit && dots.litRow < 0) dots.litRow = row, dots.litColumn = column;
      if (!lit && dots.darkRow < 0) dots.darkRow = row, dots.darkColumn = column;
    }
  }
  return dots;
}

// Reads the font to learn which dots of 'A' must be lit, so the same checks serve cards whose
// fonts and cell sizes differ.
TEST(ScanOut, TextModesDrawCellsWithTheCardsFont) {
  const struct {
    const char* machine;
    int width, height, cellWidth, cellHeight;
    const uint8_t* font;
  } cases[] = {
      {"vga", 720, 400, 9, 16, kFont8x16},  {"ega", 640, 350, 8, 14, kFont8x14},
      {"ega-cd", 640, 200, 8, 8, kFont8x8}, {"cga", 640, 200, 8, 8, kFont8x8},
      {"mcga", 640, 400, 8, 16, kFont8x16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.machine);
    InstallMachineByName(c.machine);
    // Column 5 of row 2 is the character at offset (2 * 80 + 5) * 2 = 330, with its attribute at
    // 331. On the VGA its cell starts at dot (45, 32); a cell away from the origin catches a wrong
    // cell width or height.
    const int column = 5, row = 2;
    PokeByte(0xB800, (row * 80 + column) * 2, 'A');
    // 1Eh is a yellow glyph (Eh) on a blue ground (1).
    PokeByte(0xB800, (row * 80 + column) * 2 + 1, 0x1E);
    const Picture picture = ScanOut(CurrentMachine());
    ASSERT_EQ(picture.width, c.width);
    ASSERT_EQ(picture.height, c.height);
    const GlyphDots dots = DotsOf(c.font, c.cellHeight, 'A');
    const int x = column * c.cellWidth, y = row * c.cellHeight;
    EXPECT_EQ(At(picture, x + dots.litColumn, y + dots.litRow), kYellow);
    EXPECT_EQ(At(picture, x + dots.darkColumn, y + dots.darkRow), kBlue);
    EXPECT_EQ(At(picture, 0, 0), kBlack);
  }
}

// The cell holds a space, so dot (0, 0) is ground. Attribute 9Eh has bits 4-6 at 1, blue; once bit
// 7 stops meaning blink it joins them and makes ground 9, bright blue.
TEST(ScanOut, BlinkingAttributesShowSteadyWithoutABrightBackground) {
  InstallMachineByName("cga");
  PokeByte(0xB800, 0, ' ');
  PokeByte(0xB800, 1, 0x9E);
  EXPECT_EQ(At(ScanOut(CurrentMachine()), 0, 0), kBlue);
  // 3D8h's bit 5 enables blinking and bit 3 the video signal: 09h keeps the signal and drops
  // blinking, 01h drops both.
  Out(0x3D8, 0x09);  // blink off: bit 7 selects the bright background
  EXPECT_EQ(At(ScanOut(CurrentMachine()), 0, 0), kBrightBlue);
  Out(0x3D8, 0x01);  // video off
  EXPECT_EQ(At(ScanOut(CurrentMachine()), 0, 0), kBlack);
}

TEST(ScanOut, NinthColumnRepeatsTheEighthOnlyForLineGraphics) {
  for (const char* name : {"vga", "mda"}) {
    SCOPED_TRACE(name);
    InstallMachineByName(name);
    // The BIOS keeps the current mode at 0040:0049. Mode 7 is monochrome text, whose cells lie at
    // B000h instead of B800h.
    const uint16_t segment = PeekByte(0x40, 0x49) == 7 ? 0xB000 : 0xB800;
    PokeByte(segment, 0, 0xDB);  // full block
    PokeByte(segment, 2, 0xB2);  // dark shade, outside C0h-DFh
    const Picture picture = ScanOut(CurrentMachine());
    // Column 8 is the ninth of cell 0, and column 9 + 8 = 17 the ninth of cell 1. Fourteen rows
    // are looked at because that is the MDA's cell height, the smaller of the two.
    EXPECT_NE(At(picture, 8, 5), kBlack);
    for (int y = 0; y < 14; ++y) EXPECT_EQ(At(picture, 9 + 8, y), kBlack) << y;
  }
}

TEST(ScanOut, MonochromeAttributes) {
  const struct {
    const char* machine;
    int underlineRow;
  } cases[] = {{"mda", 12}, {"hgc", 12}, {"ega-mono", 13}, {"vga-mono", 13}, {"vga+mda", 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.machine);
    InstallMachineByName(c.machine);
    // Bits 4 and 5 of the equipment word (30h), both set, name a monochrome display as the one in
    // use.
    if (PeekByte(0x40, 0x49) != 7) {
      // The colour card is in use: switch to the monochrome one.
      PokeWord(0x40, 0x10, static_cast<uint16_t>(PeekWord(0x40, 0x10) | 0x30));
    }
    // Attribute i goes to column i, in text row 0 under a full block and in row 1 (offset 160)
    // under a space. Row 0 thus shows the glyph's colour and row 1 the ground's, and the checks
    // read column i at x = 9 * i + 4.
    const uint8_t attributes[] = {0x07, 0x0F, 0x01, 0x70, 0x00};
    for (int i = 0; i < 5; ++i) {
      PokeByte(0xB000, i * 2, 0xDB);
      PokeByte(0xB000, i * 2 + 1, attributes[i]);
      PokeByte(0xB000, 160 + i * 2, ' ');
      PokeByte(0xB000, 160 + i * 2 + 1, attributes[i]);
    }
    const Picture picture = ScanOut(CurrentMachine());
    ASSERT_EQ(picture.width, 720);
    ASSERT_EQ(picture.height, 350);
    EXPECT_EQ(At(picture, 4, 4), kGrey);                         // normal
    EXPECT_EQ(At(picture, 9 + 4, 4), kWhite);                    // intense
    // Row 1 starts at y = 14, so an underline at cell row 12 shows at y = 26. The blank character
    // proves that the lit dot comes from the attribute, and the dot above it must stay dark.
    EXPECT_EQ(At(picture, 18 + 4, 14 + c.underlineRow), kGrey);  // underline on a blank
    EXPECT_EQ(At(picture, 18 + 4, 14 + c.underlineRow - 1), kBlack);
    EXPECT_EQ(At(picture, 27 + 4, 4), kBlack);      // reverse: dark glyph
    EXPECT_EQ(At(picture, 27 + 4, 14 + 4), kGrey);  // on a lit ground
    EXPECT_EQ(At(picture, 36 + 4, 4), kBlack);      // not displayed
  }
}

TEST(ScanOut, ModeSixShowsTheColourSelectForegroundOnBlack) {
  for (const char* name : {"cga", "vga", "ega", "mcga"}) {
    SCOPED_TRACE(name);
    InstallMachineByName(name);
    SetMode(6);
    // The three bytes fix the row layout: offset 0 is row 0, 2000h starts the odd rows' bank with
    // row 1, and 81 is one byte into row 2, because a row takes 80 bytes and the even bank skips
    // the odd rows.
    PokeByte(0xB800, 0x0000, 0x80);  // (0, 0)
    PokeByte(0xB800, 0x2000, 0x40);  // (1, 1)
    PokeByte(0xB800, 81, 0x80);      // (8, 2)
    Picture picture = ScanOut(CurrentMachine());
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 200);
    EXPECT_EQ(At(picture, 0, 0), kWhite);
    EXPECT_EQ(At(picture, 1, 1), kWhite);
    EXPECT_EQ(At(picture, 8, 2), kWhite);
    EXPECT_EQ(At(picture, 1, 0), kBlack);
    EXPECT_EQ(At(picture, 0, 1), kBlack);
    Out(0x3D9, 0x0E);
    // 1Ah sets bits 1, 3 and 4: graphics, video signal on, and 640 dots a row. Without bit 3 the
    // picture would be black, whatever colour 3D9h selects.
    Out(0x3D8, 0x1A);
    picture = ScanOut(CurrentMachine());
    EXPECT_EQ(At(picture, 0, 0), kYellow);
    EXPECT_EQ(At(picture, 2, 0), kBlack);
  }
}

// Fills the screen with colour 1 and draws one dot of colour 14, so that a dot and its left
// neighbour in the same byte must come out in different colours.
TEST(ScanOut, PlanarModesGoThroughThePalette) {
  const struct {
    const char* machine;
    uint8_t mode;
    int width, height;
  } cases[] = {{"vga", 18, 640, 480},
               {"vga", 16, 640, 350},
               {"ega", 16, 640, 350},
               {"ega", 14, 640, 200},
               {"vga", 13, 320, 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.machine) + " mode " + std::to_string(c.mode));
    InstallMachineByName(c.machine);
    SetMode(c.mode);
    Registers regs;
    // Function 06h with AL = 0 blanks the window instead of scrolling it, filling it with the
    // colour in BH, here 1.
    regs.ax = 0x0600;
    regs.bx = 0x0100;
    // DH is the window's last text row, counted from 0: 1Dh = 29 for the 30 rows of mode 18, 18h =
    // 24 for the 25 rows of the others.
    regs.dx = c.mode == 18 ? 0x1D4F : 0x184F;
    VideoInterrupt(regs);
    // Write mode 2, one pixel in colour 14 at (9, 6).
    const int bytesPerRow = c.width / 8;
    Out(0x3CE, 0x05);
    Out(0x3CF, 0x02);
    Out(0x3CE, 0x08);
    // Bit mask 40h lets through the second dot of the byte. At byte 1 of the row that is x = 8 + 1
    // = 9.
    Out(0x3CF, 0x40);
    const uint16_t offset = static_cast<uint16_t>(6 * bytesPerRow + 1);
    // The read loads the latches with the four planes' bytes. The write puts them back for the
    // seven dots that the bit mask holds out, which is why (8, 6) is still blue.
    PeekByte(0xA000, offset);
    PokeByte(0xA000, offset, 14);
    const Picture picture = ScanOut(CurrentMachine());
    ASSERT_EQ(picture.width, c.width);
    ASSERT_EQ(picture.height, c.height);
    EXPECT_EQ(At(picture, 9, 6), kYellow);
    EXPECT_EQ(At(picture, 8, 6), kBlue);
    EXPECT_EQ(At(picture, c.width - 1, c.height - 1), kBlue);
  }
}

// Bytes that no pattern of the scan-out's shortcuts (runs, whole words)
// would get right by accident.
uint8_t Scrambled(uint32_t i) { return static_cast<uint8_t>((i * 2654435761u) >> 13); }

// `value` must be 0 to 15, as the table has sixteen entries.
Colour IrgbColour(int value) {
  const Rgb& c = kIrgbColours[value];
  return {c.r, c.g, c.b};
}

// Each planar dot takes one bit of each enabled plane, from the start
// address on.
TEST(ScanOut, PlanarDotsTakeABitOfEachEnabledPlane) {
  InstallMachineByName("vga");
  SetMode(18);
  for (int p = 0; p < 4; ++p) {
    // Sequencer register 2 is the map mask: with one bit set, the writes that follow reach a
    // single plane.
    Out(0x3C4, 2);
    Out(0x3C5, static_cast<uint8_t>(1 << p));
    // A 32-bit counter, since a uint16_t would never reach 10000h and the loop would not end.
    for (uint32_t at = 0; at < 0x10000; ++at) {
      // The index at * 4 + p gives the planes different bytes at one address, so a plane read in
      // place of another shows up.
      PokeByte(0xA000, static_cast<uint16_t>(at), Scrambled(at * 4 + p));
    }
  }
  // From C003h there are 16381 bytes to the end of the planes, or 204 rows and 61 bytes, so the
  // wrap to address 0 falls in the middle of row 204. The odd start also puts the rows off any
  // word boundary.
  const uint16_t start = 0xC003;  // the picture runs past the end of the planes
  Out(0x3D4, 12);
  Out(0x3D5, start >> 8);
  Out(0x3D4, 13);
  Out(0x3D5, start & 0xFF);
  const uint8_t enabled = 0x0B;  // plane 2 off
  // Reading 3DAh makes the next write to 3C0h an index; after it, index and data alternate on that
  // one port. The closing 20h gives the palette back to the display, which stays blank without it.
  In(0x3DA);
  Out(0x3C0, 0x12);
  Out(0x3C0, enabled);
  Out(0x3C0, 0x20);

  // The ROM's palette and DAC give the sixteen IRGB colours.
  const Picture picture = ScanOut(CurrentMachine());
  ASSERT_EQ(picture.width, 640);
  ASSERT_EQ(picture.height, 480);
  int wrong = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      // The same address the display should reach, wrapped at 64 KiB. Plane p supplies bit p of
      // the value, and dot x its bit 7 - x % 8.
      const uint32_t at = (start + y * 80 + x / 8) & 0xFFFF;
      int value = 0;
      for (int p = 0; p < 4; ++p) value |= ((Scrambled(at * 4 + p) >> (7 - x % 8)) & 1) << p;
      // Only a mismatch reaches ++wrong, so every bad dot is counted but no more than five are
      // printed.
      if (At(picture, x, y) != IrgbColour(value & enabled) && ++wrong <= 5) {
        ADD_FAILURE() << "dot (" << x << ", " << y << ") is " << At(picture, x, y);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(ScanOut, CgaDotsTakeOneOrTwoBitsFromTheInterlacedBanks) {
  for (const char* name : {"cga", "ega", "vga", "mcga"}) {
    for (uint8_t mode : {4, 5, 6}) {
      SCOPED_TRACE(std::string(name) + " mode " + std::to_string(mode));
      InstallMachineByName(name);
      SetMode(mode);
      // 4000h bytes cover both 8 KiB banks, including the bytes that no row shows.
      for (uint16_t at = 0; at < 0x4000; ++at) PokeByte(0xB800, at, Scrambled(at));
      const uint8_t colourSelect = mode == 6 ? 0x0E : 0x1A;  // brightened, background 10
      Out(0x3D9, colourSelect);
      // Dot values 1-3: palette 0 or 1 (mode 5: cyan, red, white), bright
      // with bit 4; 0 the background. Mode 6: 1 in the foreground on black.
      Colour shown[4];
      if (mode == 6) {
        shown[0] = kBlack;
        shown[1] = IrgbColour(colourSelect & 0x0F);
      } else {
        // The colours of dot values 1 to 3 before intensity. Colour select 1Ah has bit 4 set,
        // hence the | 8 below: value 3 in mode 4 is 6 | 8 = 14, yellow, and in mode 5 it is 7 | 8
        // = 15, white. Entry 0 is not used, since the background comes from the register's low
        // four bits.
        const int set[4] = {0, mode == 5 ? 3 : 2, 4, mode == 5 ? 7 : 6};
        shown[0] = IrgbColour(colourSelect & 0x0F);
        for (int v = 1; v < 4; ++v) shown[v] = IrgbColour(set[v] | 8);
      }
      const Picture picture = ScanOut(CurrentMachine());
      const int width = mode == 6 ? 640 : 320;
      ASSERT_EQ(picture.width, width);
      ASSERT_EQ(picture.height, 200);
      int wrong = 0;
      for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < width; ++x) {
          const int bits = mode == 6 ? 1 : 2;
          const int perByte = 8 / bits;
          // For dot (10, 3) of a 320-dot mode this is 2000h + 80 + 2 = 2052h, and the shift below
          // is 8 - 2 - 2 * 2 = 2, which takes bits 3-2 of that byte.
          const uint16_t at = static_cast<uint16_t>((y & 1) * 0x2000 + (y >> 1) * 80 + x / perByte);
          const int value =
              (Scrambled(at) >> (8 - bits - bits * (x % perByte))) & ((1 << bits) - 1);
          if (At(picture, x, y) != shown[value] && ++wrong <= 5) {
            ADD_FAILURE() << "dot (" << x << ", " << y << ") is " << At(picture, x, y);
          }
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

TEST(ScanOut, TheIndexedPictureIsTheRgbPictureByItsPalette) {
  // Every dot, the last few of a picture whose size is no multiple of eight
  // too.
  IndexedPicture indexed;
  indexed.width = 13;
  indexed.height = 3;
  indexed.paletteSize = 3;
  const uint8_t colours[3][3] = {{1, 2, 3}, {200, 100, 50}, {0, 0, 0}};
  std::memcpy(indexed.palette, colours, sizeof colours);
  // The 39 dots take each path of ToRgb: the first two groups of eight are one colour, the next
  // two are mixed, and the last seven go singly.
  for (int i = 0; i < 39; ++i) indexed.dots.push_back(static_cast<uint8_t>(i < 16 ? 1 : i % 3));
  const Picture picture = ToRgb(indexed);
  ASSERT_EQ(picture.rgb.size(), 39u * 3);
  for (int i = 0; i < 39; ++i) {
    const uint8_t* colour = colours[indexed.dots[i]];
    EXPECT_EQ(At(picture, i % 13, i / 13), (Colour{colour[0], colour[1], colour[2]})) << i;
  }
  // And the machine's two forms agree.
  InstallMachineByName("ega");
  const IndexedPicture shown = ScanOutIndexed(CurrentMachine());
  EXPECT_EQ(ToRgb(shown).rgb, ScanOut(CurrentMachine()).rgb);
}

TEST(ScanOut, ModeNineteenUsesTheDac) {
  InstallMachineByName("vga");
  SetMode(19);
  // One byte a dot and 320 a row: offset 321 is dot (1, 1) and 322 is (2, 1).
  PokeByte(0xA000, 321, 14);
  // 3C8h picks the DAC entry and three writes to 3C9h give its red, green and blue in 6 bits, so
  // 63 is full level and must show as FFh.
  Out(0x3C8, 200);
  Out(0x3C9, 63);
  Out(0x3C9, 0);
  Out(0x3C9, 0);
  PokeByte(0xA000, 322, 200);
  const Picture picture = ScanOut(CurrentMachine());
  ASSERT_EQ(picture.width, 320);
  EXPECT_EQ(At(picture, 1, 1), kYellow);
  EXPECT_EQ(At(picture, 2, 1), (Colour{0xFF, 0, 0}));
  EXPECT_EQ(At(picture, 0, 0), kBlack);
}

// The program's own way into Hercules graphics.
void EnterHerculesGraphics() {
  static constexpr uint8_t kTable[16] = {53, 45, 46, 7, 91, 2, 87, 87, 2, 3, 0, 0, 0, 0, 0, 0};
  for (int r = 0; r < 16; ++r) {
    Out(0x3B4, static_cast<uint8_t>(r));
    Out(0x3B5, kTable[r]);
  }
  Out(0x3BF, 0x01);
  // 0040:0065 is the BIOS's copy of the mode control register. Bit 1 is added for graphics and bit
  // 7 cleared for page 0; the other bits stay as the BIOS set them.
  Out(0x3B8, static_cast<uint8_t>((PeekByte(0x40, 0x65) | 0x02) & 0x7F));
}

TEST(ScanOut, HerculesGraphicsShowsTheSelectedPage) {
  for (const char* name : {"hgc", "hgc-plus", "incolor"}) {
    SCOPED_TRACE(name);
    InstallMachineByName(name);
    EnterHerculesGraphics();
    // Rows go round four banks of 2000h bytes, 90 bytes a row. Row 6 is row 1 of bank 2, at 4000h
    // + 90, and bit 40h of its byte 1 is dot 9.
    PokeByte(0xB000, 90 + 0x4000 + 1, 0x40);  // (9, 6)
    Picture picture = ScanOut(CurrentMachine());
    ASSERT_EQ(picture.width, 720);
    ASSERT_EQ(picture.height, 348);
    EXPECT_EQ(At(picture, 9, 6), kWhite);
    EXPECT_EQ(At(picture, 8, 6), kBlack);
    // Page 1 needs configuration bit 1 both to be seen and to be shown.
    Out(0x3B8, 0xAA);
    PokeByte(0xB800, 0, 0x80);
    EXPECT_EQ(At(ScanOut(CurrentMachine()), 0, 0), kBlack);
    Out(0x3BF, 0x03);
    // Written again because the first write came while page 1 was not open to the processor.
    PokeByte(0xB800, 0, 0x80);
    picture = ScanOut(CurrentMachine());
    EXPECT_EQ(At(picture, 0, 0), kWhite);
    // This dot is lit in page 0, so black here shows that the page really changed.
    EXPECT_EQ(At(picture, 9, 6), kBlack);
    // Back to text: 3B8h bit 1 clear.
    Out(0x3B8, 0x28);
    // Both modes are 720 dots wide; the height, 350 instead of 348, is what tells text from
    // graphics.
    EXPECT_EQ(ScanOut(CurrentMachine()).width, 720);
    EXPECT_EQ(ScanOut(CurrentMachine()).height, 350);
  }
}

TEST(ScanOut, TheEquipmentWordPicksTheDisplayShown) {
  InstallMachineByName("vga+hgc");
  EXPECT_EQ(ScanOut(CurrentMachine()).height, 400);
  // Poking the equipment word is enough to move the picture to the other card, with no mode set.
  PokeWord(0x40, 0x10, static_cast<uint16_t>(PeekWord(0x40, 0x10) | 0x30));
  EXPECT_EQ(ScanOut(CurrentMachine()).height, 350);
  InstallMachineByName("none");
  const Picture picture = ScanOut(CurrentMachine());
  EXPECT_EQ(picture.width, 640);
  EXPECT_EQ(picture.height, 400);
  EXPECT_EQ(At(picture, 320, 200), kBlack);
}

// Runs of one byte (eight and more alike, which the scan-out takes whole)
// with scrambled stretches between them.
uint8_t RunsAndNoise(uint32_t i) {
  // In every 72 indices the first 24 are scrambled and the other 48 share one value: 24 to 71 give
  // 0, 96 to 143 give 35h. The caller passes at * 4 + p, so in one plane this makes 6 scrambled
  // bytes followed by a run of 12.
  return (i / 24) % 3 == 0 ? Scrambled(i) : static_cast<uint8_t>((i / 72) * 0x35);
}

TEST(PictureRows, BandByBandTheyAreTheWholePicture) {
  struct Case {
    const char* machine;
    int mode;  // -1: Hercules graphics
    uint16_t segment;
    bool videoOff;
    uint16_t start = 0;         // CRT controller start address
    uint8_t planesEnabled = 0;  // the colour plane enable register, when not 0
  };
  // The first three cases move the start address and switch planes off. FFF0h makes the planes
  // wrap 16 bytes into the very first row, and 0001h shifts the rows off word boundaries without a
  // wrap.
  const Case cases[] = {
      {"vga", 18, 0xA000, false, 0xC003, 0x0B},
      {"vga", 16, 0xA000, false, 0xFFF0, 0x06},
      {"ega", 16, 0xA000, false, 0x0001, 0x08},
      {"vga", 3, 0xB800, false},
      {"vga", 18, 0xA000, false},
      {"vga", 16, 0xA000, false},
      {"vga", 13, 0xA000, false},
      {"vga", 19, 0xA000, false},
      {"vga", 4, 0xB800, false},
      {"vga", 6, 0xB800, false},
      {"vga", 1, 0xB800, false},
      {"vga-mono", 7, 0xB000, false},
      {"ega", 16, 0xA000, false},
      {"ega", 14, 0xA000, false},
      {"ega", 3, 0xB800, false},
      {"ega-cd", 3, 0xB800, false},
      {"ega-mono", 15, 0xA000, false},
      {"ega", 5, 0xB800, false},
      {"mcga", 17, 0xA000, false},
      {"mcga", 19, 0xA000, false},
      {"mcga", 3, 0xB800, false},
      {"mcga", 4, 0xB800, false},
      {"mcga", 3, 0xB800, true},
      {"cga", 3, 0xB800, false},
      {"cga", 0, 0xB800, false},
      {"cga", 6, 0xB800, false},
      {"cga", 5, 0xB800, true},
      {"cga", 3, 0xB800, true},
      {"mda", 7, 0xB000, false},
      {"hgc", -1, 0xB000, false},
      {"hgc", 7, 0xB000, true},
      {"none", 3, 0xB800, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.machine) + " mode " + std::to_string(c.mode) +
                 (c.videoOff ? " video off" : ""));
    Machine& machine = InstallMachineByName(c.machine);
    if (c.mode >= 0) SetMode(static_cast<uint8_t>(c.mode));
    if (c.mode < 0) EnterHerculesGraphics();
    // On the EGA and VGA, writes at A000h go through the map mask, so the planes are filled one by
    // one. The MCGA has no planes and takes a single pass.
    const bool planes = c.segment == 0xA000 && std::string(c.machine) != "mcga";
    for (int p = 0; p < (planes ? 4 : 1); ++p) {
      if (planes) {
        Out(0x3C4, 2);
        Out(0x3C5, static_cast<uint8_t>(1 << p));
      }
      for (uint32_t at = 0; at < 0x10000; ++at) {
        PokeByte(c.segment, static_cast<uint16_t>(at), RunsAndNoise(at * 4 + p));
      }
    }
    if (c.videoOff) Out(c.segment == 0xB000 ? 0x3B8 : 0x3D8, 0x01);
    if (c.start != 0) {
      Out(0x3D4, 12);
      Out(0x3D5, static_cast<uint8_t>(c.start >> 8));
      Out(0x3D4, 13);
      Out(0x3D5, static_cast<uint8_t>(c.start));
    }
    if (c.planesEnabled != 0) {
      In(0x3DA);
      Out(0x3C0, 0x12);
      Out(0x3C0, c.planesEnabled);
      Out(0x3C0, 0x20);
    }

    const IndexedPicture whole = ScanOutIndexed(machine);
    // The format is read once, here in the constructor, so the modes and registers must be final
    // by now.
    PictureRows rows(machine);
    const PictureFormat& format = rows.format();
    ASSERT_EQ(format.width, whole.width);
    ASSERT_EQ(format.height, whole.height);
    ASSERT_EQ(format.paletteSize, whole.paletteSize);
    EXPECT_EQ(std::memcmp(format.palette, whole.palette, sizeof format.palette), 0);
    int wrong = 0;
    // Top first, and then from the bottom up, which makes a band for each
    // row asked for after the band below it.
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i < format.height; ++i) {
        // Heights that are no multiple of the 16-row band test the short last band: with 350 rows
        // it starts at 336 and has 14.
        const int y = pass == 0 ? i : format.height - 1 - i;
        const uint8_t* row = rows.Row(y);
        if (std::memcmp(row, whole.dots.data() + static_cast<std::size_t>(y) * whole.width,
                        whole.width) != 0 &&
            ++wrong <= 3) {
          ADD_FAILURE() << "row " << y << " differs (pass " << pass << ")";
        }
      }
    }
    EXPECT_EQ(wrong, 0);

    // Where the card lists the indices its dots use, they are exactly the
    // ones the picture holds.
    bool listed[256] = {};
    // The call marks the indices in use and leaves the rest alone, so the array has to start out
    // false.
    if (rows.ListUsedIndices(listed)) {
      bool held[256] = {};
      for (uint8_t dot : whole.dots) held[dot] = true;
      for (int i = 0; i < 256; ++i) EXPECT_EQ(listed[i], held[i]) << "index " << i;
    }

    // Where the card packs its rows itself, they are the picture's rows
    // through the index map, packed as a PNG file holds them, a few rows at
    // a time, each row a stride apart.
    for (int depth : {1, 2, 4}) {
      uint8_t indexOf[256];
      // Gives values that fit in `depth` bits and differ from the index itself, so a packer that
      // ignores the map fails: at 4 bits, index 2 becomes 17 % 16 = 1.
      for (int i = 0; i < 256; ++i) indexOf[i] = static_cast<uint8_t>((i * 7 + 3) % (1 << depth));
      const std::size_t rowBytes = (static_cast<std::size_t>(whole.width) * depth + 7) / 8;
      // Three spare bytes after each row, filled with A5h beforehand, would show a packer that
      // writes past a row's end.
      const std::size_t stride = rowBytes + 3;
      std::vector<uint8_t> packed(stride * whole.height, 0xA5);
      bool packedAll = true;
      // 37 is no multiple of the 16-row band, so calls start at uneven rows; the last one is
      // shorter, 36 rows when the height is 480.
      for (int first = 0; first < whole.height && packedAll; first += 37) {
        const int count = std::min(37, whole.height - first);
        packedAll =
            rows.PackRows(first, count, depth, indexOf, packed.data() + first * stride, stride);
      }
      // A card may refuse a depth or a mode, in which case there is nothing to compare.
      if (!packedAll) continue;
      int differ = 0;
      for (int y = 0; y < whole.height; ++y) {
        std::vector<uint8_t> expected(rowBytes, 0);
        for (int x = 0; x < whole.width; ++x) {
          const uint8_t index = indexOf[whole.dots[static_cast<std::size_t>(y) * whole.width + x]];
          const int bit = x * depth;
          // PNG puts the leftmost dot in the highest bits: at 2 bits, dot 5 begins at bit 10,
          // which is byte 1 shifted left by 8 - 2 - 2 = 4.
          expected[bit / 8] |= static_cast<uint8_t>(index << (8 - depth - bit % 8));
        }
        if (std::memcmp(expected.data(), packed.data() + y * stride, rowBytes) != 0 &&
            ++differ <= 3) {
          ADD_FAILURE() << "packed row " << y << " differs at " << depth << " bits";
        }
      }
      EXPECT_EQ(differ, 0);
      // Nothing between the rows is touched.
      for (int y = 0; y < whole.height; ++y) {
        EXPECT_EQ(packed[y * stride + rowBytes], 0xA5) << "row " << y;
      }
    }
  }
}

TEST(PictureRows, PlanarModesListTheirColours) {
  // Pictures of one colour and of every pair of colours, spread out or in
  // one dot: each colour listed is on the screen, and each on the screen
  // is listed. The picture starts three bytes before the planes wrap round,
  // so rows take positions singly at both ends.
  Machine& machine = InstallMachineByName("vga");
  SetMode(18);
  Out(0x3D4, 12);
  Out(0x3D5, 0xFF);
  Out(0x3D4, 13);
  Out(0x3D5, 0xFD);
  for (int first = 0; first < 16; ++first) {
    // The first choice equals `first`, so the extra dot changes nothing and a single colour must
    // be listed.
    for (int second : {first, (first + 5) % 16, (first + 11) % 16}) {
      Registers regs;
      regs.ax = 0x0600;
      regs.bx = static_cast<uint16_t>(first << 8);
      regs.dx = 0x1D4F;
      VideoInterrupt(regs);
      Out(0x3CE, 0x05);
      Out(0x3CF, 0x02);
      Out(0x3CE, 0x08);
      // The three bytes before the wrap, which the window does not reach.
      Out(0x3CF, 0xFF);
      // Stops when the 16-bit address wraps to 0, after FFFDh, FFFEh and FFFFh. With all eight
      // mask bits set the latches do not matter, so no read is needed.
      for (uint16_t at = 0xFFFD; at != 0; ++at) PokeByte(0xA000, at, static_cast<uint8_t>(first));
      Out(0x3CF, static_cast<uint8_t>(0x80 >> (first % 8)));
      // Spreads the dot over rows and columns but keeps it on the screen: the largest position is
      // 80 * 435 + 45 = 34845, below the 38397 that the picture shows after the wrap.
      const uint16_t at = static_cast<uint16_t>(80 * (first * 29) + 3 * second);
      PeekByte(0xA000, at);
      PokeByte(0xA000, at, static_cast<uint8_t>(second));
      // Full bit mask and write mode 0 again, so that the next round's fill starts from the usual
      // state.
      Out(0x3CF, 0xFF);
      Out(0x3CE, 0x05);
      Out(0x3CF, 0x00);
      bool listed[256] = {};
      ASSERT_TRUE(PictureRows(machine).ListUsedIndices(listed));
      for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(listed[i], i == first || i == second) << first << "/" << second << ": " << i;
      }
    }
  }
}

TEST(PictureChangeCount, GrowsWithVideoChangesOnly) {
  Machine& machine = InstallMachineByName("vga+hgc");
  uint64_t count = PictureChangeCount(machine);
  PokeByte(0x1000, 0, 1);  // plain memory
  PeekByte(0xB800, 0);
  In(0x3DA);
  // Plain memory writes, reads of video memory and reads of the status port must leave the count
  // alone, or a frontend would redraw for nothing.
  EXPECT_EQ(PictureChangeCount(machine), count);
  PokeByte(0xB800, 0, 'x');
  EXPECT_GT(PictureChangeCount(machine), count);
  count = PictureChangeCount(machine);
  // 3B8h belongs to the Hercules card while the VGA is the one shown, and the count must still
  // grow.
  Out(0x3B8, 0x28);
  EXPECT_GT(PictureChangeCount(machine), count);
  count = PictureChangeCount(machine);
  PokeByte(0x40, 0x10, static_cast<uint8_t>(PeekByte(0x40, 0x10) | 0x30));
  EXPECT_GT(PictureChangeCount(machine), count);
}

// The rows whose dots differ between two pictures of one size.
std::vector<int> RowsThatDiffer(const IndexedPicture& before, const IndexedPicture& after) {
  std::vector<int> rows;
  for (int y = 0; y < after.height; ++y) {
    const auto at = static_cast<std::ptrdiff_t>(y) * after.width;
    if (!std::equal(after.dots.begin() + at, after.dots.begin() + at + after.width,
                    before.dots.begin() + at)) {
      rows.push_back(y);
    }
  }
  return rows;
}

// The address is split over two 8-bit registers and counts bytes of a plane, so in mode 18 adding
// 80 moves the picture by one row.
void SetStartAddress(uint16_t start) {
  Out(0x3D4, kCrtcStartHigh);
  Out(0x3D5, static_cast<uint8_t>(start >> 8));
  Out(0x3D4, kCrtcStartLow);
  Out(0x3D5, static_cast<uint8_t>(start));
}

// A dot in write mode 2 as the program draws one, at a position of the planes.
void PutDot(uint16_t position, uint8_t colour) {
  Out(0x3CE, kGraphicsMode);
  Out(0x3CF, 0x02);
  Out(0x3CE, kGraphicsBitMask);
  Out(0x3CF, 0x10);
  (void)PeekByte(0xA000, position);
  PokeByte(0xA000, position, colour);
}

TEST(ListChangedRows, MarksEveryRowThatChangedAndOnlyRowsNearTheWrites) {
  struct Case {
    const char* name;
    const char* machine;
    int mode;
    // Plain function pointers, so the lambdas can capture nothing and reach the machine through
    // the port helpers or CurrentMachine().
    void (*setUp)();
    void (*change)();
    bool told;              // the card can tell which rows
    // Left at -1 when no row may be marked, as for a bit mask change, which affects later writes
    // but nothing already on the screen.
    int firstWritten = -1;  // the rows the writes went to
    int lastWritten = -1;
  };
  // With a moved start, the row is counted from there: position 15 * 80 under start 10 * 80 is row
  // 5. Under start C000h, position 10h comes 16384 + 16 = 16400 bytes on, which is row 205.
  const Case cases[] = {
      {"a dot in mode 18", "vga", 18, [] {}, [] { PutDot(100 * 80 + 3, 12); }, true, 100, 100},
      {"a dot in mode 16 on the EGA", "ega", 16, [] {}, [] { PutDot(300 * 80 + 79, 9); }, true, 300,
       300},
      {"a dot in mode 13", "vga", 13, [] {}, [] { PutDot(50 * 40 + 39, 7); }, true, 50, 50},
      {"a fill over two rows", "vga", 18, [] {},
       [] { CurrentMachine().bus().WriteSpan(0xA0000 + 200 * 80, 160, 1, 0xFF); }, true, 200, 201},
      {"the bit mask alone", "vga", 18, [] {},
       [] {
         Out(0x3CE, kGraphicsBitMask);
         Out(0x3CF, 0x0F);
       },
       true},
      {"a dot with the start address moved", "vga", 18, [] { SetStartAddress(10 * 80); },
       [] { PutDot(15 * 80, 15); }, true, 5, 5},
      {"a dot shown round the end of the planes", "vga", 18, [] { SetStartAddress(0xC000); },
       [] { PutDot(0x0010, 15); }, true, 205, 205},
      {"a palette register", "vga", 18, [] {},
       [] {
         In(0x3DA);
         Out(0x3C0, 0x00);
         Out(0x3C0, 0x3F);
         Out(0x3C0, 0x20);
       },
       false},
      {"the DAC", "vga", 18, [] {},
       [] {
         Out(0x3C8, 0);
         for (int i = 0; i < 3; ++i) Out(0x3C9, 63);
       },
       false},
      {"the start address", "vga", 18, [] {}, [] { SetStartAddress(80); }, false},
      {"a mode set", "vga", 18, [] {}, [] { SetMode(0x10); }, false},
      {"a character in a text mode", "vga", 3, [] {}, [] { PokeByte(0xB800, 162, 'A'); }, false},
      {"a dot with two cards fitted", "vga+hgc", 18, [] {}, [] { PutDot(100 * 80, 15); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine& machine = InstallMachineByName(c.machine);
    SetMode(static_cast<uint8_t>(c.mode));
    c.setUp();
    // The picture and the count are both taken after setUp and before the change, so setUp's own
    // register writes are not part of what is asked about.
    const IndexedPicture before = ScanOutIndexed(machine);
    const uint64_t since = PictureChangeCount(machine);
    c.change();
    const IndexedPicture after = ScanOutIndexed(machine);
    // Sized from the new picture, because a mode set can change the height, and zeroed because the
    // call writes only the rows it marks.
    std::vector<uint8_t> marked(after.height, 0);
    ASSERT_EQ(ListChangedRows(machine, since, marked.data()), c.told);
    if (!c.told) continue;
    ASSERT_EQ(after.width, before.width);
    ASSERT_EQ(after.height, before.height);
    // The two checks are not alike: a changed row that is left unmarked is always an error, while
    // an extra mark is allowed within two rows of the writes.
    for (int y : RowsThatDiffer(before, after)) EXPECT_TRUE(marked[y]) << "row " << y;
    // A block of 128 positions covers parts of at most three rows.
    for (int y = 0; y < after.height; ++y) {
      if (!marked[y]) continue;
      EXPECT_TRUE(c.firstWritten >= 0 && y >= c.firstWritten - 2 && y <= c.lastWritten + 2)
          << "row " << y;
    }
    // Asked again from now on, nothing has changed.
    std::vector<uint8_t> again(after.height, 0);
    ASSERT_TRUE(ListChangedRows(machine, PictureChangeCount(machine), again.data()));
    EXPECT_EQ(std::count(again.begin(), again.end(), 1), 0);
  }
}

}  // namespace
}  // namespace platform
