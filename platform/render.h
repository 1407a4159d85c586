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

// A picture format of width x height dots with the palette's first
// `colours` entries in use (set them with SetColour).
void StartFormat(PictureFormat* format, int width, int height, int colours);
// A picture of that format whose dots are all of index 0.
void StartPicture(IndexedPicture* picture, const PictureFormat& format);
// All dots in black, as with the video signal off: one colour, black, in
// use, and every row of index 0 (FillBand).
void BlankFormat(PictureFormat* format);
void FillBand(const PictureBand& band, uint8_t index);
inline void SetColour(PictureFormat* format, int index, Rgb colour) {
  format->palette[index][0] = colour.r;
  format->palette[index][1] = colour.g;
  format->palette[index][2] = colour.b;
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
  // Cell i's character is characters[at] and its attribute attributes[at],
  // at = (firstCell + 2 * i) & cellMask: read where video memory holds
  // them, as the display does.
  const uint8_t* characters = nullptr;
  const uint8_t* attributes = nullptr;
  uint32_t firstCell = 0;
  uint32_t cellMask = 0;
};

// A text screen's size (cellWidth * columns by cellHeight * rows) and its
// palette, the colours of the 16 attribute colours (index n is colours[n]).
void DescribeTextScreen(const TextScreen& screen, const Rgb colours[16], PictureFormat* format);
// The rows of a band of the text screen's picture.
void DrawTextRows(const TextScreen& screen, const PictureBand& band);
// The cells as they are shown, into picture->cells, textColumns and textRows.
void ListTextCells(const TextScreen& screen, const Rgb colours[16], IndexedPicture* picture);

// The two- or four-colour CGA graphics screen (modes 4 to 6) that port
// 3D8h's value (modeControl) and port 3D9h's (colourSelect) make: 640 dots
// of 1 bit or 320 dots of 2 bits a row, 200 rows. With grey set, each colour
// shows as the grey level a monochrome display makes of it; with the video
// signal off the picture is black.
void DescribeCgaGraphics(uint8_t modeControl, uint8_t colourSelect, bool grey,
                         PictureFormat* format);

// The four two-bit dots of a byte, leftmost (bits 7-6) in the lowest byte.
extern const std::array<uint32_t, 256> kPairsOfByte;

// Where row y of that screen starts in its 16 KiB: the even rows in the
// first bank of 8 KiB, the odd ones in the second, 80 bytes a row.
inline uint32_t CgaRowOffset(int y) { return (y & 1) * 0x2000 + (y >> 1) * 80; }

// The rows of a band of that screen, with row y's 80 bytes at rowStart(y)
// (the banks interlace the rows).
template <typename RowStart>
void DrawCgaRows(uint8_t modeControl, RowStart rowStart, const PictureBand& band) {
  if ((modeControl & 0x08) == 0) {  // video signal off
    FillBand(band, 0);
    return;
  }
  const bool highResolution = (modeControl & 0x10) != 0;
  for (int y = band.first; y < band.first + band.count; ++y) {
    const uint8_t* bytes = rowStart(y);
    uint8_t* dots = band.Row(y);
    if (highResolution) {
      for (int b = 0; b < 80; ++b, dots += 8) StoreEightDots(dots, kDotsOfByte[bytes[b]]);
      continue;
    }
    for (int b = 0; b < 80; b += 2, dots += 8) {
      StoreEightDots(dots, kPairsOfByte[bytes[b]] | uint64_t{kPairsOfByte[bytes[b + 1]]} << 32);
    }
  }
}

// The rows of a band of a one-bit-per-dot screen of `rowBytes` bytes a row,
// row y at rowStart(y): lit dots in colour 1 and the others in colour 0.
template <typename RowStart>
void DrawBitmapRows(int rowBytes, RowStart rowStart, const PictureBand& band) {
  for (int y = band.first; y < band.first + band.count; ++y) {
    const uint8_t* row = rowStart(y);
    uint8_t* dots = band.Row(y);
    for (int b = 0; b < rowBytes; ++b, dots += 8) StoreEightDots(dots, kDotsOfByte[row[b]]);
  }
}

// The grey level of a colour on an analogue monochrome display, in all three
// components.
Rgb Grey(Rgb colour);

}  // namespace platform
