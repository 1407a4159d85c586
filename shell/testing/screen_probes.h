// What the screen holds, read back for the program's tests without side
// effects (no latch loads, no controller registers touched), so that a probe
// may run while the program waits for a key: pixels, text cells, the whole
// of video memory and the picture the adapter shows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/scanout.h"

namespace kurvo::test_support {

// The four plane bytes at an offset of A000h, as the planes hold them.
std::array<uint8_t, 4> PlaneBytes(uint16_t offset);

// The offset of the byte that holds pixel (x, y) in each layout; the planar
// one takes the text columns of the mode in force.
uint16_t CgaOffset(int x, int y);
uint16_t HerculesOffset(int x, int y);
uint16_t PlanarOffset(int x, int y);

// The colour of a planar pixel (modes above 7).
uint8_t PixelColour(int x, int y);

// The eight pixels of the byte that holds (x, y), bit 7 leftmost: set bits
// in modes 6 and 7, pixels that differ from the background above 7.
uint8_t LitBits(int x, int y);
bool Lit(int x, int y);

// Every lit pixel in a rectangle, both corners included, as (x, y) pairs.
std::vector<std::pair<int, int>> LitPixels(int left, int top, int right, int bottom);

// The lit pixels of one pixel row.
std::vector<int> LitColumns(int y, int left = 0, int right = 639);

// The characters that text cells of the graphics screen show, found by
// matching each cell's top eight rows against the ROM font; '?' for a cell
// that matches no code from 32 to 126 or whose rows below the glyph are not
// blank.
std::string ShownText(int column, int row, int count);

// Everything that video memory holds in the mode in force: the CGA or
// Hercules window, or the four planes one after the other.
std::vector<uint8_t> SnapshotVideo();

// The picture as the adapter shows it.
platform::Picture ShownPicture();

// The mode INT 10h AH=0Fh reports.
uint8_t BiosMode();

// The 80x25 text screen as it stands: character codes, then attributes.
struct TextScreen {
  std::vector<uint8_t> cells;  // 2 bytes per cell, row by row

  static TextScreen Capture();
  uint8_t Char(int column, int row) const { return cells[(row - 1) * 160 + (column - 1) * 2]; }
  uint8_t Attribute(int column, int row) const {
    return cells[(row - 1) * 160 + (column - 1) * 2 + 1];
  }
  std::string Text(int row, int fromColumn, int toColumn) const;
  bool Blank(int row, int fromColumn, int toColumn) const;
};

}  // namespace kurvo::test_support
