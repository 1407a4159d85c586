/*
 * Reads the emulated screen back in terms a test can compare: pixels, characters, raw bytes. The
 * program's own geometry decides the layout: modes 6 and 7 are peeked through their segments,
 * other modes are read as four planes straight from the bus. The pixel and text probes all rest on
 * LitBits, so they answer correctly only while geometry and colours describe the mode in force.
 */
#include "shell/testing/screen_probes.h"

#include "display/graphics_layout.h"
#include "display/video_modes.h"
#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/system_bus.h"

namespace kurvo::test_support {

std::array<uint8_t, 4> PlaneBytes(uint16_t offset) {
  const platform::SystemBus& bus = platform::CurrentMachine().bus();
  std::array<uint8_t, 4> planes{};
  for (int p = 0; p < 4; ++p) planes[p] = bus.Plane(p)[offset];
  return planes;
}

uint16_t CgaOffset(int x, int y) { return CgaByteOffset(x / 8, y); }

uint16_t HerculesOffset(int x, int y) { return HerculesByteOffset(x / 8, y); }

// Eight pixels share a byte in each plane, so with 80 text columns pixel (17, 2) lies at 2 * 80 +
// 17 / 8 = 162.
uint16_t PlanarOffset(int x, int y) {
  return static_cast<uint16_t>(y * geometry.textColumns + x / 8);
}

uint8_t PixelColour(int x, int y) {
  const std::array<uint8_t, 4> planes = PlaneBytes(PlanarOffset(x, y));
  // Bit 7 is the leftmost pixel, so x = 10 reads bit 5. Plane p then supplies bit p of the colour:
  // set in planes 0 and 2 only, the pixel has colour 5.
  const int bit = 7 - x % 8;
  uint8_t colour = 0;
  for (int p = 0; p < 4; ++p) colour |= static_cast<uint8_t>(((planes[p] >> bit) & 1) << p);
  return colour;
}

uint8_t LitBits(int x, int y) {
  if (geometry.mode == 6) return platform::PeekByte(0xB800, CgaOffset(x, y));
  if (geometry.mode == 7) return platform::PeekByte(0xB000, HerculesOffset(x, y));
  const std::array<uint8_t, 4> planes = PlaneBytes(PlanarOffset(x, y));
  uint8_t bits = 0;
  for (int p = 0; p < 4; ++p) {
    // The byte plane p would hold if all eight pixels were background. XOR leaves the bits that
    // differ, and OR over the planes keeps a pixel that differs in even one. With background 1,
    // plane 0 is compared with FFh and the others with 00h.
    const uint8_t want = (colours.background >> p) & 1 ? 0xFF : 0x00;
    bits |= static_cast<uint8_t>(planes[p] ^ want);
  }
  return bits;
}

bool Lit(int x, int y) { return (LitBits(x, y) >> (7 - x % 8)) & 1; }

std::vector<std::pair<int, int>> LitPixels(int left, int top, int right, int bottom) {
  std::vector<std::pair<int, int>> lit;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      if (Lit(x, y)) lit.emplace_back(x, y);
    }
  }
  return lit;
}

std::vector<int> LitColumns(int y, int left, int right) {
  std::vector<int> columns;
  for (int x = left; x <= right; ++x) {
    if (Lit(x, y)) columns.push_back(x);
  }
  return columns;
}

std::string ShownText(int column, int row, int count) {
  std::string text;
  for (int c = column; c < column + count; ++c) {
    // Columns and rows count from 1: column 3, row 2 with 14-row characters starts at pixel (16,
    // 14).
    const int x = 8 * (c - 1);
    const int y = geometry.charHeight * (row - 1);
    std::array<uint8_t, 8> cell{};
    bool belowBlank = true;
    for (int b = 0; b < geometry.charHeight; ++b) {
      const uint8_t bits = LitBits(x, y + b);
      if (b < 8) {
        cell[b] = bits;
      } else if (bits != 0) {
        // A lit pixel under the glyph rows rules out every code, because the search below runs
        // only while belowBlank holds.
        belowBlank = false;
      }
    }
    char found = '?';
    // Glyphs are 8 bytes each from code 0, so 'A' (65) starts 520 bytes into the font. The lowest
    // matching code wins.
    for (int code = 32; code < 127 && belowBlank; ++code) {
      bool same = true;
      for (int b = 0; b < 8 && same; ++b) {
        same = platform::PeekByte(platform::kRomFontSegment,
                                  static_cast<uint16_t>(platform::kRomFontOffset + 8 * code + b)) ==
               cell[b];
      }
      if (same) {
        found = static_cast<char>(code);
        break;
      }
    }
    text += found;
  }
  return text;
}

std::vector<uint8_t> SnapshotVideo() {
  std::vector<uint8_t> bytes;
  if (geometry.mode == 6) {
    for (uint32_t o = 0; o < 0x4000; ++o) bytes.push_back(platform::PeekByte(0xB800, o));
  } else if (geometry.mode == 7) {
    for (uint32_t o = 0; o < 0x8000; ++o) bytes.push_back(platform::PeekByte(0xB000, o));
  } else {
    const uint32_t size = static_cast<uint32_t>(geometry.pixelHeight) * geometry.textColumns;
    // The planes are stored whole, one after the other: with 480 rows of 80 bytes each takes
    // 38400, and plane 2 starts at index 76800.
    bytes.resize(4 * size);
    for (uint32_t o = 0; o < size; ++o) {
      const std::array<uint8_t, 4> planes = PlaneBytes(static_cast<uint16_t>(o));
      for (int p = 0; p < 4; ++p) bytes[p * size + o] = planes[p];
    }
  }
  return bytes;
}

platform::Picture ShownPicture() { return platform::ScanOut(platform::CurrentMachine()); }

uint8_t BiosMode() {
  platform::Registers regs;
  regs.set_ah(0x0F);
  platform::VideoInterrupt(regs);
  return regs.al();
}

TextScreen TextScreen::Capture() {
  TextScreen screen;
  // 80 columns by 25 rows at 2 bytes a cell make 4000 bytes. The segment comes from geometry, so
  // capture while a text mode is in force.
  for (uint16_t offset = 0; offset < 4000; ++offset) {
    screen.cells.push_back(platform::PeekByte(geometry.videoSegment, offset));
  }
  return screen;
}

std::string TextScreen::Text(int row, int fromColumn, int toColumn) const {
  std::string text;
  for (int column = fromColumn; column <= toColumn; ++column) {
    text.push_back(static_cast<char>(Char(column, row)));
  }
  return text;
}

// Only code 32 counts as blank, so a cell holding code 0 gives false. A range that ends one column
// before it starts is empty and counts as blank.
bool TextScreen::Blank(int row, int fromColumn, int toColumn) const {
  return Text(row, fromColumn, toColumn) == std::string(toColumn - fromColumn + 1, ' ');
}

}  // namespace kurvo::test_support
