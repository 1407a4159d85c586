// Pieces the cards' scan-out shares: colours, a blank picture, and the
// drawing of a character-cell screen.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/scanout.h"

namespace platform {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

// The sixteen IRGB colours of a CGA/EGA colour display (colour 6 brown).
extern const Rgb kIrgbColours[16];
// Colour n of a 6-bit EGA palette entry (rgbRGB) on an enhanced display.
Rgb EgaColour(uint8_t entry);
// Levels of a monochrome display: dark, normal, intense.
extern const Rgb kMonoNormal;
extern const Rgb kMonoIntense;

// A picture of width x height dots, all of index 0, with the palette's
// first `colours` entries in use (set them with SetColour).
void StartPicture(IndexedPicture* picture, int width, int height, int colours);
// All dots in black, as with the video signal off (the cells stay).
void BlankPicture(IndexedPicture* picture);
inline void SetColour(IndexedPicture* picture, int index, Rgb colour) {
  picture->palette[index][0] = colour.r;
  picture->palette[index][1] = colour.g;
  picture->palette[index][2] = colour.b;
}
inline void SetDot(IndexedPicture* picture, int x, int y, uint8_t index) {
  picture->dots[static_cast<std::size_t>(y) * picture->width + x] = index;
}

// Scan-out works eight dots at a time, as the eight bytes of a word: dot k
// in byte k (bits 8k to 8k + 7), whatever the machine's byte order.
constexpr uint64_t kEveryByte = 0x0101010101010101ull;
inline void StoreEightDots(uint8_t* dots, uint64_t values) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(dots, &values, 8);
  } else {
    for (int k = 0; k < 8; ++k) dots[k] = static_cast<uint8_t>(values >> (8 * k));
  }
}
inline uint64_t LoadEightDots(const uint8_t* dots) {
  uint64_t values = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&values, dots, 8);
  } else {
    for (int k = 0; k < 8; ++k) values |= uint64_t{dots[k]} << (8 * k);
  }
  return values;
}

// The dots of one byte of a one-bit-per-dot bitmap, leftmost (bit 7) first:
// 1 where the dot is lit. Four planes' words shifted by their plane number
// and or-ed together give eight 4-bit colour values at once.
extern const std::array<uint64_t, 256> kDotsOfByte;

struct TextScreen {
  int columns = 80;
  int rows = 25;
  int cellWidth = 8;  // 9: the ninth dot column repeats the eighth for C0h-DFh
  int cellHeight = 8;
  const uint8_t* glyphs = nullptr;  // row r of glyph c at glyphs[c * glyphStride + r]
  int glyphStride = 8;
  // Attribute bit 7 blinks (drawn steady, background from bits 4-6 only);
  // when false it selects a bright background.
  bool blink = true;
  // MDA attribute rules: intensity, underline (foreground 1), reverse (70h),
  // invisible (00h).
  bool monochrome = false;
  int underlineRow = 12;
  // Cell i's character and attribute.
  const uint8_t* characters = nullptr;
  const uint8_t* attributes = nullptr;
};

// Draws the cells in the colours (attribute colour n is colours[n], palette
// index n).
void DrawTextScreen(const TextScreen& screen, const Rgb colours[16], IndexedPicture* picture);

// Draws a two-bank CGA graphics screen (modes 4 to 6) from the byte the
// processor sees at each B800h offset. colourSelect is port 3D9h's value;
// modeControl port 3D8h's.
// With grey set, each colour shows as the grey level a monochrome display
// makes of it.
void DrawCgaGraphics(const uint8_t* memory, uint8_t modeControl, uint8_t colourSelect,
                     IndexedPicture* picture, bool grey = false);

// A one-bit-per-dot screen: `rows` rows of `rowBytes` bytes, row y at
// rowStart(y), lit dots in colour 1 and the others in colour 0.
template <typename RowStart>
void DrawBitmap(int rows, int rowBytes, RowStart rowStart, IndexedPicture* picture) {
  uint8_t* dots = picture->dots.data();
  for (int y = 0; y < rows; ++y) {
    const uint8_t* row = rowStart(y);
    for (int b = 0; b < rowBytes; ++b, dots += 8) StoreEightDots(dots, kDotsOfByte[row[b]]);
  }
}

// The grey level of a colour on an analogue monochrome display, in all three
// components.
Rgb Grey(Rgb colour);

}  // namespace platform
