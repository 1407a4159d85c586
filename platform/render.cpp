#include "platform/render.h"

#include <algorithm>

namespace platform {

const Rgb kIrgbColours[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

namespace {

constexpr std::array<uint64_t, 256> MakeDotsOfByte() {
  std::array<uint64_t, 256> table{};
  for (int bits = 0; bits < 256; ++bits) {
    for (int dot = 0; dot < 8; ++dot) {
      if ((bits >> (7 - dot)) & 1) table[bits] |= uint64_t{1} << (8 * dot);
    }
  }
  return table;
}

// The four two-bit dots of a byte, leftmost (bits 7-6) in the lowest byte.
constexpr std::array<uint32_t, 256> MakePairsOfByte() {
  std::array<uint32_t, 256> table{};
  for (int bits = 0; bits < 256; ++bits) {
    for (int dot = 0; dot < 4; ++dot) {
      table[bits] |= static_cast<uint32_t>((bits >> (6 - 2 * dot)) & 3) << (8 * dot);
    }
  }
  return table;
}

constexpr std::array<uint32_t, 256> kPairsOfByte = MakePairsOfByte();

}  // namespace

const std::array<uint64_t, 256> kDotsOfByte = MakeDotsOfByte();

const Rgb kMonoNormal = {0xAA, 0xAA, 0xAA};
const Rgb kMonoIntense = {0xFF, 0xFF, 0xFF};

Rgb EgaColour(uint8_t entry) {
  auto level = [entry](int primary, int secondary) {
    return static_cast<uint8_t>(((entry >> primary) & 1) * 0xAA +
                                ((entry >> secondary) & 1) * 0x55);
  };
  return {level(2, 5), level(1, 4), level(0, 3)};
}

Rgb Grey(Rgb colour) {
  const uint8_t level =
      static_cast<uint8_t>((colour.r * 30 + colour.g * 59 + colour.b * 11 + 50) / 100);
  return {level, level, level};
}

void StartPicture(IndexedPicture* picture, int width, int height, int colours) {
  picture->width = width;
  picture->height = height;
  picture->dots.assign(static_cast<std::size_t>(width) * height, 0);
  picture->paletteSize = colours;
  picture->textColumns = 0;
  picture->textRows = 0;
  picture->cells.clear();
}

void BlankPicture(IndexedPicture* picture) {
  std::fill(picture->dots.begin(), picture->dots.end(), 0);
  SetColour(picture, 0, Rgb{});
  picture->paletteSize = 1;
}

namespace {

// The attribute colours (indices into the screen's 16) of a cell's glyph
// and ground.
struct CellLook {
  uint8_t glyph = 0;
  uint8_t ground = 0;
  bool underline = false;
};

CellLook LookOf(uint8_t attribute, const TextScreen& screen) {
  CellLook look;
  if (!screen.monochrome) {
    look.glyph = attribute & 0x0F;
    look.ground = static_cast<uint8_t>(screen.blink ? (attribute >> 4) & 7 : attribute >> 4);
    return look;
  }
  const int foreground = attribute & 7;
  const int background = (attribute >> 4) & 7;
  const uint8_t lit = (attribute & 8) ? 15 : 7;
  if (foreground == 0 && background == 7) {  // reverse video
    look.glyph = 0;
    look.ground = (!screen.blink && (attribute & 0x80)) ? 15 : 7;
  } else if (foreground == 0) {  // not displayed
    look.glyph = 0;
    look.ground = 0;
  } else {
    look.glyph = lit;
    look.ground = 0;
    look.underline = foreground == 1;
  }
  return look;
}

void CopyRgb(const Rgb& colour, uint8_t rgb[3]) {
  rgb[0] = colour.r;
  rgb[1] = colour.g;
  rgb[2] = colour.b;
}

}  // namespace

void DrawTextScreen(const TextScreen& screen, const Rgb colours[16], IndexedPicture* picture) {
  StartPicture(picture, screen.columns * screen.cellWidth, screen.rows * screen.cellHeight, 16);
  for (int i = 0; i < 16; ++i) SetColour(picture, i, colours[i]);
  picture->textColumns = screen.columns;
  picture->textRows = screen.rows;
  picture->cells.resize(static_cast<std::size_t>(screen.columns) * screen.rows);
  const std::size_t width = static_cast<std::size_t>(picture->width);
  for (int row = 0; row < screen.rows; ++row) {
    for (int column = 0; column < screen.columns; ++column) {
      const int cell = row * screen.columns + column;
      const uint8_t character = screen.characters[cell];
      const CellLook look = LookOf(screen.attributes[cell], screen);
      PictureCell& shown = picture->cells[cell];
      shown.character = character;
      CopyRgb(colours[look.glyph], shown.glyphRgb);
      CopyRgb(colours[look.ground], shown.groundRgb);
      shown.underline = look.underline;
      const uint64_t glyph = look.glyph * kEveryByte;
      const uint64_t ground = look.ground * kEveryByte;
      const bool lineGraphics = character >= 0xC0 && character <= 0xDF;
      uint8_t* line = picture->dots.data() +
                      static_cast<std::size_t>(row) * screen.cellHeight * width +
                      static_cast<std::size_t>(column) * screen.cellWidth;
      for (int y = 0; y < screen.cellHeight; ++y, line += width) {
        const bool underlined = look.underline && y == screen.underlineRow;
        const uint8_t bits = underlined ? 0xFF : screen.glyphs[character * screen.glyphStride + y];
        const uint64_t lit = kDotsOfByte[bits] * 0xFF;
        StoreEightDots(line, (glyph & lit) | (ground & ~lit));
        if (screen.cellWidth > 8) {
          line[8] = (underlined || (lineGraphics && (bits & 1))) ? look.glyph : look.ground;
        }
      }
    }
  }
}

void DrawCgaGraphics(const uint8_t* memory, uint8_t modeControl, uint8_t colourSelect,
                     IndexedPicture* picture, bool grey) {
  const bool highResolution = (modeControl & 0x10) != 0;
  Rgb shown[4];
  if (highResolution) {
    shown[1] = kIrgbColours[colourSelect & 0x0F];
  } else {
    // 320 dots, two bits each: 0 the background of the colour-select
    // register, 1-3 from palette 0 (green, red, brown) or 1 (cyan, magenta,
    // white), bright with bit 4; mode control bit 2 (mode 5) gives the
    // cyan/red/white set.
    const int intense = (colourSelect & 0x10) ? 8 : 0;
    int set[4] = {colourSelect & 0x0F, 2, 4, 6};
    if (modeControl & 0x04) {
      set[1] = 3, set[2] = 4, set[3] = 7;
    } else if (colourSelect & 0x20) {
      set[1] = 3, set[2] = 5, set[3] = 7;
    }
    shown[0] = kIrgbColours[set[0]];
    for (int value = 1; value < 4; ++value) shown[value] = kIrgbColours[set[value] | intense];
  }
  const int colours = highResolution ? 2 : 4;
  StartPicture(picture, highResolution ? 640 : 320, 200, colours);
  for (int i = 0; i < colours; ++i) SetColour(picture, i, grey ? Grey(shown[i]) : shown[i]);
  if ((modeControl & 0x08) == 0) {  // video signal off
    BlankPicture(picture);
    return;
  }
  auto row = [memory](int y) { return memory + (y & 1) * 0x2000 + (y >> 1) * 80; };
  if (highResolution) {
    DrawBitmap(200, 80, row, picture);
    return;
  }
  uint8_t* dots = picture->dots.data();
  for (int y = 0; y < 200; ++y) {
    const uint8_t* bytes = row(y);
    for (int b = 0; b < 80; b += 2, dots += 8) {
      StoreEightDots(dots, kPairsOfByte[bytes[b]] | uint64_t{kPairsOfByte[bytes[b + 1]]} << 32);
    }
  }
}

}  // namespace platform
