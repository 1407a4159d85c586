/*
 * Checks the pixel, line, glyph and text routines by what they leave in video memory. A test
 * starts a machine in a given mode, usually fills memory with a known value, draws, and reads the
 * bytes or pixels back. Line tests compare the whole visible screen, so a stray pixel fails as
 * surely as a missing one. The planar tests also trace port writes, which fixes the order of the
 * bit mask accesses. Geometry, colours and the text cursor are global, set up by the mode change
 * or by the test before it draws.
 */
#include "display/draw.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "display/adapter_detection.h"
#include "display/graphics_layout.h"
#include "display/video_modes.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/system_bus.h"
#include "platform/text_console.h"
#include "shell/testing/program_harness.h"
#include "shell/testing/screen_probes.h"

namespace kurvo {
namespace {

using Point = std::pair<int, int>;
using test_support::PixelColour;
using test_support::TakeOuts;

class DrawTest : public ::testing::Test {
 protected:
  // A machine of the --machine list, with the graphics mode entered.
  platform::Machine& StartInMode(const std::string& machineList, uint16_t mode) {
    platform::Machine& machine = test_support::StartProgram(machineList);
    platform::StartConsole();
    InitDisplay();
    // This has to follow InitDisplay, which sets a text mode and would undo the graphics mode.
    if (mode > 3) EnterGraphicsMode(mode);  // 3: stay in the text mode
    // An ASSERT would not compile here: it returns without a value, and this function returns a
    // reference.
    EXPECT_EQ(geometry.mode, mode);
    return machine;
  }

  static uint8_t VideoByte(uint16_t segment, uint16_t offset) {
    return platform::CurrentMachine().bus().Peek(platform::LinearAddress(segment, offset));
  }
  // Expected glyphs come from the machine's own ROM, eight bytes a character: row 3 of 'A' (65)
  // lies 8 * 65 + 3 = 523 bytes into the font. Rows above 7 would run into the next character.
  static uint8_t FontRow(uint8_t character, int row) {
    return platform::PeekByte(
        platform::kRomFontSegment,
        static_cast<uint16_t>(platform::kRomFontOffset + 8 * character + row));
  }

  static bool CgaPixel(int x, int y) {
    return (VideoByte(0xB800, CgaByteOffset(x / 8, y)) & (0x80 >> (x % 8))) != 0;
  }
  static void FillCgaMemory(uint8_t value) {
    // 0x4000 bytes cover both 8 KB banks, including the 192 bytes of each that lie behind its 100
    // rows of 80 bytes.
    for (uint16_t offset = 0; offset < 0x4000; ++offset) platform::PokeByte(0xB800, offset, value);
  }
  // The pixels of the mode 6 screen whose bit is `lit`.
  static std::set<Point> CgaPixels(bool lit) {
    std::set<Point> points;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 640; ++x) {
        if (CgaPixel(x, y) == lit) points.insert({x, y});
      }
    }
    return points;
  }
};

TEST_F(DrawTest, PutPixelDrawsOnlyInsideTheDrawableArea) {
  struct Case {
    int x, y;
    bool drawn;
  };
  // Column 0 and row 0 are on the screen but never drawn, so the drawable area is 1 to 639 by 1 to
  // 199.
  const Case cases[] = {
      {0, 5, false},   {5, 0, false},    {-1, 5, false},       {5, -1, false},
      {1, 1, true},    {639, 1, true},   {640, 1, false},      {1, 199, true},
      {1, 200, false}, {639, 199, true}, {-32768, 200, false},
  };
  StartInMode("cga", 6);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
    FillCgaMemory(0);
    PutPixel(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), true);
    const std::set<Point> lit = CgaPixels(true);
    if (c.drawn) {
      EXPECT_EQ(lit, (std::set<Point>{{c.x, c.y}}));
    } else {
      EXPECT_TRUE(lit.empty());
    }
  }
}

TEST_F(DrawTest, CgaLayoutPutsOddRowsInTheSecondBank) {
  StartInMode("cga", 6);
  FillCgaMemory(0);
  PutPixel(1, 1, true);
  // Row 1 is the first row of the odd bank, and x = 1 is the second bit from the left, 0x80 >> 1 =
  // 0x40. Row 2 below is the second row of the even bank, so x = 8 falls in byte 80 + 1 = 81.
  EXPECT_EQ(VideoByte(0xB800, 0x2000), 0x40);
  PutPixel(8, 2, true);
  EXPECT_EQ(VideoByte(0xB800, 81), 0x80);
  PutPixel(1, 1, false);
  EXPECT_EQ(VideoByte(0xB800, 0x2000), 0x00);
  EXPECT_EQ(VideoByte(0xB800, 81), 0x80);
}

TEST_F(DrawTest, HerculesLayoutHasFourBanksOf90BytesARow) {
  StartInMode("hgc", 7);
  // Mode 7 is also the number of the monochrome text mode, so the mode check in StartInMode cannot
  // tell whether graphics were entered; this flag does.
  ASSERT_TRUE(graphicsActive);
  PutPixel(9, 6, true);
  // Row 6 is in bank 6 % 4 = 2, at 0x4000, and is that bank's row 6 / 4 = 1, at 90. Pixel 9 is the
  // second bit of byte 1.
  EXPECT_EQ(VideoByte(0xB000, 90 + 0x4000 + 1), 0x40);
  PutPixel(9, 6, false);
  EXPECT_EQ(VideoByte(0xB000, 90 + 0x4000 + 1), 0x00);
}

// The bit mask selects the one pixel; its neighbours in the byte keep their
// colour.
TEST_F(DrawTest, PlanarPixelGoesThroughTheBitMask) {
  platform::Machine& machine = StartInMode("vga", 18);
  machine.SetPortTracing(true);
  PutPixel(639, 479, true);
  const std::vector<platform::PortAccess> outs = TakeOuts();
  // PutPixel writes the mask alone and relies on the controller's index already being on the bit
  // mask. Pixel 639 is the last of its byte (639 % 8 = 7), hence mask 0x01.
  ASSERT_EQ(outs.size(), 1u);
  EXPECT_EQ(outs[0].port, 0x3CF);
  EXPECT_EQ(outs[0].value, 0x01);
  // Byte 479 * 80 + 79 = 38399: colour 14 has no plane-0 bit, the background
  // 1 has nothing else.
  const platform::SystemBus& bus = machine.bus();
  EXPECT_EQ(bus.Plane(0)[38399], 0xFE);
  for (int plane = 1; plane < 4; ++plane) EXPECT_EQ(bus.Plane(plane)[38399], 0x01);
  EXPECT_EQ(PixelColour(639, 479), colours.foreground);
  EXPECT_EQ(PixelColour(638, 479), colours.background);

  PutPixel(639, 479, false);
  EXPECT_EQ(PixelColour(639, 479), colours.background);
  PutPixel(639, 480, true);
  EXPECT_EQ(PixelColour(639, 479), colours.background);
}

// In a text mode pixels go where the Hercules layout puts them, glyphs where
// the CGA layout does.
TEST_F(DrawTest, TextModeLayoutsOfPixelsAndGlyphs) {
  // For modes up to 7, PutPixel uses the CGA layout only in mode 6 and DrawGlyph the Hercules
  // layout only in mode 7. Mode 3 therefore falls to the other layout in each.
  StartInMode("vga", 3);
  const uint16_t pixelByte = 90 + 0x4000 + 1;
  const uint8_t before = VideoByte(0xB800, pixelByte);
  PutPixel(9, 6, true);
  EXPECT_EQ(VideoByte(0xB800, pixelByte), before | 0x40);

  DrawGlyph(2, 2, 'A');
  for (int b = 0; b < 8; ++b) {
    EXPECT_EQ(VideoByte(0xB800, CgaByteOffset(1, 8 + b)), FontRow('A', b)) << "row " << b;
  }
}

// The points are compared as a set, so their order does not matter. Points that PutPixel clips,
// such as (0, 0), must be left out.
struct LineCase {
  const char* name;
  int x1, y1, x2, y2;
  std::vector<Point> points;
};
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// Both ends are included and fromX must not exceed toX, or the run is empty; reversed lines
// therefore list their points in ascending order.
std::vector<Point> Run(int fromX, int toX, int y) {
  std::vector<Point> points;
  for (int x = fromX; x <= toX; ++x) points.push_back({x, y});
  return points;
}
std::vector<Point> Column(int x, int fromY, int toY) {
  std::vector<Point> points;
  for (int y = fromY; y <= toY; ++y) points.push_back({x, y});
  return points;
}
std::vector<Point> Join(std::vector<Point> a, const std::vector<Point>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Each offset is Trunc(steps * slope + 0.5). "shallow rising" has slope -0.25: five steps give
// Trunc(-0.75) = 0, row 100; six give Trunc(-1.0) = -1, row 99; eight give Trunc(-1.5) = -1, still
// row 99. The direction of drawing can matter: "diagonal up" passes (101, 100), while the same
// line reversed starts at the other end, gets positive offsets and passes (101, 99).
const LineCase kLineCases[] = {
    {"one pixel", 10, 10, 10, 10, {{10, 10}}},
    {"horizontal", 10, 10, 20, 10, Run(10, 20, 10)},
    {"horizontal reversed", 20, 10, 10, 10, Run(10, 20, 10)},
    {"vertical", 10, 10, 10, 20, Column(10, 10, 20)},
    {"vertical reversed", 10, 20, 10, 10, Column(10, 10, 20)},
    // Truncation toward zero pulls negative offsets toward the start: the
    // line ends at (108, 99), not at (108, 98).
    {"shallow rising", 100, 100, 108, 98, Join(Run(100, 105, 100), Run(106, 108, 99))},
    {"steep", 100, 100, 98, 108, Join(Column(100, 100, 105), Column(99, 106, 108))},
    {"diagonal up", 100, 100, 103, 97, {{100, 100}, {101, 100}, {102, 99}, {103, 98}}},
    {"diagonal down", 100, 100, 103, 103, {{100, 100}, {101, 101}, {102, 102}, {103, 103}}},
    {"diagonal up reversed", 103, 97, 100, 100, {{103, 97}, {102, 98}, {101, 99}, {100, 100}}},
    {"shallow falling",
     0,
     0,
     10,
     5,
     {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 3}, {7, 4}, {8, 4}, {9, 5}, {10, 5}}},
    {"leaves left edge", -2, 5, 2, 5, Run(1, 2, 5)},
    {"leaves bottom edge", 5, 197, 5, 203, Column(5, 197, 199)},
};

// DrawTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class DrawLineTest : public DrawTest, public ::testing::WithParamInterface<LineCase> {};

// On sets exactly the points of the line, nothing else.
TEST_P(DrawLineTest, OnSetsThePoints) {
  const LineCase& c = GetParam();
  StartInMode("cga", 6);
  FillCgaMemory(0);
  DrawLine(static_cast<int16_t>(c.x1), static_cast<int16_t>(c.y1), static_cast<int16_t>(c.x2),
           static_cast<int16_t>(c.y2), true);
  EXPECT_EQ(CgaPixels(true), std::set<Point>(c.points.begin(), c.points.end()));
}

// Off erases exactly the points that On sets, nothing else.
TEST_P(DrawLineTest, OffErasesThePoints) {
  const LineCase& c = GetParam();
  StartInMode("cga", 6);
  // With every bit set beforehand, the dark pixels are exactly the erased ones.
  FillCgaMemory(0xFF);
  DrawLine(static_cast<int16_t>(c.x1), static_cast<int16_t>(c.y1), static_cast<int16_t>(c.x2),
           static_cast<int16_t>(c.y2), false);
  EXPECT_EQ(CgaPixels(false), std::set<Point>(c.points.begin(), c.points.end()));
}

INSTANTIATE_TEST_SUITE_P(Lines, DrawLineTest, ::testing::ValuesIn(kLineCases),
                         [](const ::testing::TestParamInfo<LineCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (ch == ' ') ch = '_';
                           }
                           return name;
                         });

TEST_F(DrawTest, DrawTextMovesTheCursorOnlyWhileTwoColumnsAreLeft) {
  struct Case {
    int length;
    int column;
    int firstDrawn, lastDrawn;  // 0, 0: nothing drawn
    int cursorAfter;
  };
  // The cursor moves only if the last character falls before column 79. Nine characters from 70
  // end at 78 and leave it at 79; ten end at 79 and leave it at 70. Twelve from 75 are cut off at
  // column 80 and do not move it either.
  const Case cases[] = {
      {0, 70, 0, 0, 70},    {10, 70, 70, 79, 70}, {9, 70, 70, 78, 79},
      {12, 75, 75, 80, 75}, {1, 1, 1, 1, 2},      {78, 1, 1, 78, 79},
      {79, 1, 1, 79, 1},    {1, 79, 79, 79, 79},  {100, 1, 1, 80, 1},
  };
  StartInMode("cga", 6);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " characters at column " << c.column);
    FillCgaMemory(0);
    SetTextCursor(static_cast<int16_t>(c.column), 3);
    DrawText(std::string(static_cast<std::size_t>(c.length), 'H'));
    EXPECT_EQ(textCursor.column, c.cursorAfter);
    EXPECT_EQ(textCursor.row, 3);
    for (int column = 1; column <= 80; ++column) {
      bool inked = false;
      for (int b = 0; b < 8; ++b)
        inked |= VideoByte(0xB800, CgaByteOffset(column - 1, 16 + b)) != 0;
      EXPECT_EQ(inked, column >= c.firstDrawn && column <= c.lastDrawn && c.firstDrawn != 0)
          << "column " << column;
    }
  }
}

TEST_F(DrawTest, DrawGlyphStopsAtTheLastTextRowAndColumn) {
  struct Case {
    uint16_t column, row;
    bool drawn;
  };
  // Column 0 needs its own check in DrawGlyph: in 16 bits 8 * (0 - 1) becomes 65528, far outside
  // the row.
  const Case cases[] = {
      {1, 25, true}, {1, 26, false}, {80, 1, true}, {81, 1, false}, {0, 1, false}};
  StartInMode("cga", 6);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "column " << c.column << ", row " << c.row);
    FillCgaMemory(0);
    DrawGlyph(c.column, c.row, 'H');
    EXPECT_EQ(CgaPixels(true).empty(), !c.drawn);
    if (c.drawn) {
      for (int b = 0; b < 8; ++b) {
        EXPECT_EQ(VideoByte(0xB800, CgaByteOffset(c.column - 1, 8 * (c.row - 1) + b)),
                  FontRow('H', b));
      }
    }
  }
}

TEST_F(DrawTest, HerculesGlyphCellIs14RowsWithTheLowerSixDark) {
  StartInMode("hgc", 7);
  // Filled with ones, so the six rows below the glyph come out dark only if DrawGlyph writes them.
  for (uint16_t offset = 0; offset < 0x8000; ++offset) platform::PokeByte(0xB000, offset, 0xFF);
  DrawGlyph(3, 2, 'A');
  for (int b = 0; b < 14; ++b) {
    EXPECT_EQ(VideoByte(0xB000, HerculesByteOffset(2, 14 + b)), b < 8 ? FontRow('A', b) : 0)
        << "row " << b;
  }
  EXPECT_EQ(VideoByte(0xB000, HerculesByteOffset(2, 28)), 0xFF);  // the next cell is left alone
}

TEST_F(DrawTest, CodesFrom128DrawABlankCell) {
  StartInMode("hgc", 7);
  for (uint8_t code : {uint8_t{128}, uint8_t{200}, uint8_t{255}}) {
    // Refilled for each code, or the blank cell left by the previous one would hide a glyph that
    // was never painted.
    for (uint16_t offset = 0; offset < 0x8000; ++offset) platform::PokeByte(0xB000, offset, 0xFF);
    DrawGlyph(1, 1, code);
    for (int b = 0; b < 14; ++b) {
      EXPECT_EQ(VideoByte(0xB000, HerculesByteOffset(0, b)), 0)
          << "code " << int(code) << " row " << b;
    }
  }
}

class PlanarGlyphTest : public DrawTest,
                        public ::testing::WithParamInterface<std::pair<const char*, int>> {};

// The rows of the cell below the eight of the glyph take the background.
TEST_P(PlanarGlyphTest, BlankRowsTakeTheBackground) {
  const auto [machineList, mode] = GetParam();
  platform::Machine& machine = StartInMode(machineList, static_cast<uint16_t>(mode));
  const int height = geometry.charHeight;
  ASSERT_EQ(height, mode == 16 ? 14 : 16);
  // Paint the cell in the foreground first, so that the background has to
  // come from the glyph routine.
  for (int y = height; y < 2 * height; ++y) {
    for (int x = 16; x < 24; ++x) PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(y), true);
  }
  // Switched on after the PutPixel calls, whose own mask writes would upset the count below.
  machine.SetPortTracing(true);
  DrawGlyph(3, 2, 'A');

  for (int b = 0; b < height; ++b) {
    for (int i = 0; i < 8; ++i) {
      const bool ink = b < 8 && (FontRow('A', b) & (0x80 >> i)) != 0;
      EXPECT_EQ(PixelColour(16 + i, height + b), ink ? colours.foreground : colours.background)
          << "row " << b << " pixel " << i;
    }
  }
  // Every pixel row selects the bit mask again, opens it, then masks the glyph.
  const std::vector<platform::PortAccess> outs = TakeOuts();
  // Three writes a pixel row: 42 for the 14-row cell, 48 for the 16-row one.
  ASSERT_EQ(outs.size(), static_cast<std::size_t>(3 * height));
  for (int b = 0; b < height; ++b) {
    SCOPED_TRACE(testing::Message() << "row " << b);
    EXPECT_EQ(outs[3 * b].port, 0x3CE);
    EXPECT_EQ(outs[3 * b].value, 0x08);
    EXPECT_EQ(outs[3 * b + 1].port, 0x3CF);
    EXPECT_EQ(outs[3 * b + 1].value, 0xFF);
    EXPECT_EQ(outs[3 * b + 2].port, 0x3CF);
    // Below the glyph the mask is 0, so the foreground write changes no pixel and the background
    // stays.
    EXPECT_EQ(outs[3 * b + 2].value, b < 8 ? FontRow('A', b) : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(CellHeights, PlanarGlyphTest,
                         ::testing::Values(std::make_pair("ega", 16), std::make_pair("vga", 18)),
                         [](const auto& info) {
                           // The name holds only the mode, so a second machine in the same mode
                           // would give a duplicate, which googletest rejects.
                           return "Mode" + std::to_string(info.param.second);
                         });

}  // namespace
}  // namespace kurvo
