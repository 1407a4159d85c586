#include "display/draw.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "display/graphics_layout.h"
#include "display/video_modes.h"
#include "platform/memory.h"
#include "platform/planar_paint.h"
#include "platform/ports.h"
#include "platform/real.h"
#include "platform/video_ports.h"

namespace kurvo {

TextCursor textCursor;

namespace {

using platform::kGraphicsBitMask;
using platform::kGraphicsData;
using platform::kGraphicsIndex;
using platform::Real;

// The ROM font covers codes 0 to 127 only.
constexpr int kRomFontCharacters = 128;
constexpr int kGlyphRows = 16;

// Byte offsets of pixel (x, y) in the layouts. Arithmetic is 16-bit, as the
// address registers are.
uint16_t CgaOffset(uint16_t x, uint16_t y) { return CgaByteOffset(x / 8, y); }
uint16_t HerculesOffset(uint16_t x, uint16_t y) { return HerculesByteOffset(x / 8, y); }
uint16_t PlanarOffset(uint16_t x, uint16_t y) {
  return static_cast<uint16_t>(y * geometry.textColumns + x / 8);
}

// Rows 0 to 7 from the ROM font, the rest blank. Codes from 128 on have no
// glyph in the ROM (the address runs past the font and, from 178 on, wraps to
// the start of the segment), so they draw a blank cell.
std::array<uint8_t, kGlyphRows> LoadGlyph(uint8_t character) {
  std::array<uint8_t, kGlyphRows> glyph{};
  if (character < kRomFontCharacters) {
    for (int row = 0; row < 8; ++row) {
      glyph[row] =
          platform::PeekByte(platform::kRomFontSegment,
                             static_cast<uint16_t>(platform::kRomFontOffset + 8 * character + row));
    }
  }
  return glyph;
}

// One point of a line: `start` plus the offset along the major axis times
// the slope, rounded by adding a half and truncating toward zero.
int16_t MinorCoordinate(int16_t start, int offset, Real slope) {
  static const Real kHalf = Real::FromDouble(0.5);
  return static_cast<int16_t>(start + platform::Trunc(Real(offset) * slope + kHalf));
}

}  // namespace

void SetTextCursor(int16_t column, int16_t row) {
  textCursor.column = column;
  textCursor.row = row;
}

void PutPixel(int16_t x, int16_t y, bool on) {
  if (y <= 0) return;
  if (y >= geometry.pixelHeight) return;
  if (x <= 0) return;
  if (x >= geometry.pixelWidth) return;

  const uint16_t px = static_cast<uint16_t>(x);
  const uint16_t py = static_cast<uint16_t>(y);
  const uint16_t segment = geometry.videoSegment;

  if (geometry.mode > 7) {
    // Write mode 2: the byte written is the colour, the bit mask picks the
    // pixel, and the latches (loaded by the read) keep the other seven. The
    // card may take the three accesses as one.
    const uint16_t offset = PlanarOffset(px, py);
    const auto mask = static_cast<uint8_t>(1u << (7 - px % 8));
    const uint8_t colour = on ? colours.foreground : colours.background;
    if (platform::PaintMaskedByte(segment, offset, mask, colour)) return;
    platform::Out(kGraphicsData, mask);
    (void)platform::PeekByte(segment, offset);
    platform::PokeByte(segment, offset, colour);
    return;
  }

  const uint16_t offset = geometry.mode == 6 ? CgaOffset(px, py) : HerculesOffset(px, py);
  const uint8_t byte = platform::PeekByte(segment, offset);
  const uint8_t mask = static_cast<uint8_t>(0x80u >> (px % 8));
  platform::PokeByte(segment, offset, on ? (byte | mask) : (byte & ~mask));
}

void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool on) {
  const int16_t dx = static_cast<int16_t>(x2 - x1);
  const int16_t dy = static_cast<int16_t>(y2 - y1);

  if (std::abs(dy) > std::abs(dx)) {
    const Real slope = Real(dx) / Real(dy);
    const int16_t step = dy >= 0 ? 1 : -1;
    for (int16_t y = y1;; y = static_cast<int16_t>(y + step)) {
      PutPixel(MinorCoordinate(x1, y - y1, slope), y, on);
      if (y == y2) break;
    }
  } else if (dx != 0) {
    const Real slope = Real(dy) / Real(dx);
    const int16_t step = dx >= 0 ? 1 : -1;
    for (int16_t x = x1;; x = static_cast<int16_t>(x + step)) {
      PutPixel(x, MinorCoordinate(y1, x - x1, slope), on);
      if (x == x2) break;
    }
  } else {
    PutPixel(x1, y1, on);
  }
}

void DrawGlyph(uint16_t column, uint16_t row, uint8_t character) {
  if (column > geometry.textColumns || row > geometry.textRows) return;
  // Cells left of column 1 or above row 1 would wrap round to the far end of
  // video memory; the program never asks for them, so they draw nothing.
  if (column < 1 || row < 1) return;

  const uint16_t x = static_cast<uint16_t>(8 * (column - 1));
  const uint16_t y = static_cast<uint16_t>(geometry.charHeight * (row - 1));
  const std::array<uint8_t, kGlyphRows> glyph = LoadGlyph(character);
  const uint16_t segment = geometry.videoSegment;

  for (int b = 0; b < geometry.charHeight; ++b) {
    const uint16_t r = static_cast<uint16_t>(y + b);
    // A cell taller than the buffer (no mode the program enters has one) is
    // blank below it.
    const uint8_t bits = b < kGlyphRows ? glyph[b] : 0;
    if (geometry.mode > 7) {
      // Write mode 2: the background through the open bit mask, read back
      // into the latches, then the foreground through the glyph's bits.
      // The card may take the six accesses as one.
      const uint16_t offset = PlanarOffset(x, r);
      if (platform::PaintTwoColourByte(segment, offset, bits, colours.background,
                                       colours.foreground)) {
        continue;
      }
      platform::Out(kGraphicsIndex, kGraphicsBitMask);
      platform::Out(kGraphicsData, 0xFF);
      platform::PokeByte(segment, offset, colours.background);
      (void)platform::PeekByte(segment, offset);
      platform::Out(kGraphicsData, bits);
      platform::PokeByte(segment, offset, colours.foreground);
    } else {
      const uint16_t offset = geometry.mode == 7 ? HerculesOffset(x, r) : CgaOffset(x, r);
      if (offset < 0x7FFF) platform::PokeByte(segment, offset, bits);
    }
  }
}

void DrawText(std::string_view text) {
  const std::size_t n = std::min<std::size_t>(text.size(), 80);
  for (std::size_t i = 0; i < n; ++i) {
    DrawGlyph(static_cast<uint16_t>(textCursor.column + i), static_cast<uint16_t>(textCursor.row),
              static_cast<uint8_t>(text[i]));
  }
  if (n == 0) return;
  const int lastColumn = textCursor.column + static_cast<int>(n) - 1;
  if (lastColumn < geometry.textColumns - 1)
    textCursor.column = static_cast<int16_t>(lastColumn + 1);
}

void ResetDrawState() { textCursor = TextCursor{}; }

}  // namespace kurvo
