/*
 * Turns text cells and CGA register values into palettes and into rows of palette indices, one
 * byte a dot. A Describe function sets a picture's size and colours, and drawing then writes bare
 * indices into a band, so both must be given the same screen or register values. Bitmap bytes
 * become dots through two lookup tables that expand a whole byte at once. Text drawing and the
 * cell list share one reading of the attribute byte, so the two agree on each cell's colours.
 */
#include "platform/render.h"

#include <algorithm>
#include <cstring>

namespace platform {

const Rgb kIrgbColours[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

namespace {

// Bit 7 lands in byte 0 of the word, so storing the word puts the leftmost dot first. 0x41 has
// bits 6 and 0 set, which are dots 1 and 7, and gives 0x0100000000000100.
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
      // 0x1B holds the pairs 0, 1, 2, 3 from the left and becomes 0x03020100.
      table[bits] |= static_cast<uint32_t>((bits >> (6 - 2 * dot)) & 3) << (8 * dot);
    }
  }
  return table;
}

}  // namespace

const std::array<uint64_t, 256> kDotsOfByte = MakeDotsOfByte();
const std::array<uint32_t, 256> kPairsOfByte = MakePairsOfByte();

const Rgb kMonoNormal = {0xAA, 0xAA, 0xAA};
const Rgb kMonoIntense = {0xFF, 0xFF, 0xFF};

Rgb EgaColour(uint8_t entry) {
  // The two bits of a component add up to at most 0xAA + 0x55 = 0xFF, so the cast loses nothing.
  // Entry 0x14 has bits 2 and 4 set: red 0xAA, green 0x55, blue 0, which is the brown of
  // kIrgbColours[6].
  auto level = [entry](int primary, int secondary) {
    return static_cast<uint8_t>(((entry >> primary) & 1) * 0xAA +
                                ((entry >> secondary) & 1) * 0x55);
  };
  return {level(2, 5), level(1, 4), level(0, 3)};
}

Rgb Grey(Rgb colour) {
  // The weights add up to 100 and the 50 rounds to nearest, so white stays 255. Red 0xAA gives
  // (170 * 30 + 50) / 100 = 51.
  const uint8_t level =
      static_cast<uint8_t>((colour.r * 30 + colour.g * 59 + colour.b * 11 + 50) / 100);
  return {level, level, level};
}

void StartFormat(PictureFormat* format, int width, int height, int colours) {
  format->width = width;
  format->height = height;
  format->paletteSize = colours;
}

void StartPicture(IndexedPicture* picture, const PictureFormat& format) {
  // Assigns the base part alone: size and palette are copied here, while the dots and cells are
  // reset below.
  static_cast<PictureFormat&>(*picture) = format;
  picture->dots.assign(static_cast<std::size_t>(format.width) * format.height, 0);
  picture->textColumns = 0;
  picture->textRows = 0;
  picture->cells.clear();
}

// Width and height stay as they were; the rows must then be filled with index 0, the one entry
// left in use.
void BlankFormat(PictureFormat* format) {
  SetColour(format, 0, Rgb{});
  format->paletteSize = 1;
}

void FillBand(const PictureBand& band, uint8_t index) {
  // The band's rows lie one after another without gaps, so one fill covers them all.
  std::memset(band.dots, index, static_cast<std::size_t>(band.count) * band.width);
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
    // With blink on, 0x9E has ground 1; with blink off it has ground 9.
    look.ground = static_cast<uint8_t>(screen.blink ? (attribute >> 4) & 7 : attribute >> 4);
    return look;
  }
  const int foreground = attribute & 7;
  const int background = (attribute >> 4) & 7;
  const uint8_t lit = (attribute & 8) ? 15 : 7;
  // Tested before the plain foreground 0 case, which would otherwise take 0x70 as not displayed.
  // The intensity bit has no effect on this look.
  if (foreground == 0 && background == 7) {  // reverse video
    look.glyph = 0;
    look.ground = (!screen.blink && (attribute & 0x80)) ? 15 : 7;
  } else if (foreground == 0) {  // not displayed
    look.glyph = 0;
    look.ground = 0;
  } else {
    // The background bits are ignored here: 0x17 looks the same as 0x07. Foreground 1 adds the
    // underline, so 0x09 is both intense and underlined.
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

void DescribeTextScreen(const TextScreen& screen, const Rgb colours[16], PictureFormat* format) {
  StartFormat(format, screen.columns * screen.cellWidth, screen.rows * screen.cellHeight, 16);
  for (int i = 0; i < 16; ++i) SetColour(format, i, colours[i]);
}

void DrawTextRows(const TextScreen& screen, const PictureBand& band) {
  const int last = band.first + band.count;  // the row after the band
  // Starts at the cell row that holds the band's first dot row, which may begin above the band.
  // With 14-row cells, a band of rows 16 to 31 takes glyph rows 2 to 13 of cell row 1 and 0 to 3
  // of cell row 2. The loop does not look at screen.rows, so the band has to end inside the
  // picture.
  for (int row = band.first / screen.cellHeight; row * screen.cellHeight < last; ++row) {
    // The glyph rows of this cell row that lie in the band.
    const int top = row * screen.cellHeight;
    const int from = std::max(band.first - top, 0);
    const int to = std::min(last - top, screen.cellHeight);
    for (int column = 0; column < screen.columns; ++column) {
      // The mask wraps the address, so a screen that starts near the end of its memory goes on at
      // the beginning.
      const uint32_t at =
          (screen.firstCell + 2u * (row * screen.columns + column)) & screen.cellMask;
      const uint8_t character = screen.characters[at];
      const CellLook look = LookOf(screen.attributes[at], screen);
      // The product repeats the index in all eight bytes: 0x0E becomes 0x0E0E0E0E0E0E0E0E.
      const uint64_t glyph = look.glyph * kEveryByte;
      const uint64_t ground = look.ground * kEveryByte;
      const bool lineGraphics = character >= 0xC0 && character <= 0xDF;
      for (int y = from; y < to; ++y) {
        uint8_t* line = band.Row(top + y) + column * screen.cellWidth;
        const bool underlined = look.underline && y == screen.underlineRow;
        const uint8_t bits = underlined ? 0xFF : screen.glyphs[character * screen.glyphStride + y];
        // Each byte of the table word is 0 or 1, so multiplying by 0xFF makes a byte mask with no
        // carry between dots.
        const uint64_t lit = kDotsOfByte[bits] * 0xFF;
        StoreEightDots(line, (glyph & lit) | (ground & ~lit));
        if (screen.cellWidth > 8) {
          line[8] = (underlined || (lineGraphics && (bits & 1))) ? look.glyph : look.ground;
        }
      }
    }
  }
}

void ListTextCells(const TextScreen& screen, const Rgb colours[16], IndexedPicture* picture) {
  picture->textColumns = screen.columns;
  picture->textRows = screen.rows;
  // Cells kept from an earlier picture may survive the resize; the loop below overwrites all their
  // fields.
  picture->cells.resize(static_cast<std::size_t>(screen.columns) * screen.rows);
  for (int cell = 0; cell < screen.columns * screen.rows; ++cell) {
    const uint32_t at = (screen.firstCell + 2u * cell) & screen.cellMask;
    const CellLook look = LookOf(screen.attributes[at], screen);
    PictureCell& shown = picture->cells[cell];
    shown.character = screen.characters[at];
    CopyRgb(colours[look.glyph], shown.glyphRgb);
    CopyRgb(colours[look.ground], shown.groundRgb);
    shown.underline = look.underline;
  }
}

void DescribeCgaGraphics(uint8_t modeControl, uint8_t colourSelect, bool grey,
                         PictureFormat* format) {
  const bool highResolution = (modeControl & 0x10) != 0;
  // Starts out black, which is what dot value 0 keeps in the 640-dot mode.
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
    // Checked first, so with this bit set the palette select bit has no say.
    if (modeControl & 0x04) {
      set[1] = 3, set[2] = 4, set[3] = 7;
    } else if (colourSelect & 0x20) {
      set[1] = 3, set[2] = 5, set[3] = 7;
    }
    shown[0] = kIrgbColours[set[0]];
    // Starts at 1 because brightness does not touch the background. A colourSelect of 0x1A gives
    // background 10 and dot colours 10, 12 and 14.
    for (int value = 1; value < 4; ++value) shown[value] = kIrgbColours[set[value] | intense];
  }
  const int colours = highResolution ? 2 : 4;
  StartFormat(format, highResolution ? 640 : 320, 200, colours);
  for (int i = 0; i < colours; ++i) SetColour(format, i, grey ? Grey(shown[i]) : shown[i]);
  // Has to come after the colours are set, since it overwrites entry 0 and the palette size. The
  // picture keeps its width and height.
  if ((modeControl & 0x08) == 0) BlankFormat(format);  // video signal off
}

}  // namespace platform
