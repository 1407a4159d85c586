#include "platform/render.h"

namespace platform {

const Rgb kIrgbColours[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

const Rgb kMonoNormal = {0xAA, 0xAA, 0xAA};
const Rgb kMonoIntense = {0xFF, 0xFF, 0xFF};

Rgb EgaColour(uint8_t entry) {
  auto level = [entry](int primary, int secondary) {
    return static_cast<uint8_t>(((entry >> primary) & 1) * 0xAA +
                                ((entry >> secondary) & 1) * 0x55);
  };
  return {level(2, 5), level(1, 4), level(0, 3)};
}

void StartPicture(Picture* picture, int width, int height) {
  picture->width = width;
  picture->height = height;
  picture->rgb.assign(static_cast<std::size_t>(width) * height * 3, 0);
  picture->textColumns = 0;
  picture->textRows = 0;
  picture->cells.clear();
}

namespace {

struct CellLook {
  Rgb glyph;
  Rgb ground;
  bool underline = false;
};

CellLook LookOf(uint8_t attribute, const TextScreen& screen, const Rgb colours[16]) {
  CellLook look;
  if (!screen.monochrome) {
    look.glyph = colours[attribute & 0x0F];
    look.ground = colours[screen.blink ? (attribute >> 4) & 7 : attribute >> 4];
    return look;
  }
  const int foreground = attribute & 7;
  const int background = (attribute >> 4) & 7;
  const Rgb& lit = (attribute & 8) ? colours[15] : colours[7];
  if (foreground == 0 && background == 7) {  // reverse video
    look.glyph = colours[0];
    look.ground = (!screen.blink && (attribute & 0x80)) ? colours[15] : colours[7];
  } else if (foreground == 0) {  // not displayed
    look.glyph = colours[0];
    look.ground = colours[0];
  } else {
    look.glyph = lit;
    look.ground = colours[0];
    look.underline = foreground == 1;
  }
  return look;
}

}  // namespace

void DrawTextScreen(const TextScreen& screen, const Rgb colours[16], Picture* picture) {
  StartPicture(picture, screen.columns * screen.cellWidth, screen.rows * screen.cellHeight);
  picture->textColumns = screen.columns;
  picture->textRows = screen.rows;
  picture->cells.resize(static_cast<std::size_t>(screen.columns) * screen.rows);
  for (int row = 0; row < screen.rows; ++row) {
    for (int column = 0; column < screen.columns; ++column) {
      const int cell = row * screen.columns + column;
      const uint8_t character = screen.characters[cell];
      const CellLook look = LookOf(screen.attributes[cell], screen, colours);
      PictureCell& shown = picture->cells[cell];
      shown.character = character;
      shown.glyphRgb[0] = look.glyph.r;
      shown.glyphRgb[1] = look.glyph.g;
      shown.glyphRgb[2] = look.glyph.b;
      shown.groundRgb[0] = look.ground.r;
      shown.groundRgb[1] = look.ground.g;
      shown.groundRgb[2] = look.ground.b;
      shown.underline = look.underline;
      const bool lineGraphics = character >= 0xC0 && character <= 0xDF;
      for (int y = 0; y < screen.cellHeight; ++y) {
        const uint8_t bits = screen.glyphs[character * screen.glyphStride + y];
        const bool underlined = look.underline && y == screen.underlineRow;
        for (int x = 0; x < screen.cellWidth; ++x) {
          bool on;
          if (x < 8) {
            on = (bits >> (7 - x)) & 1;
          } else {
            on = lineGraphics && (bits & 1);
          }
          SetDot(picture, column * screen.cellWidth + x, row * screen.cellHeight + y,
                 (on || underlined) ? look.glyph : look.ground);
        }
      }
    }
  }
}

void DrawCgaGraphics(const uint8_t* memory, uint8_t modeControl, uint8_t colourSelect,
                     Picture* picture) {
  const bool highResolution = (modeControl & 0x10) != 0;
  StartPicture(picture, highResolution ? 640 : 320, 200);
  if ((modeControl & 0x08) == 0) return;  // video signal off
  for (int y = 0; y < 200; ++y) {
    const uint8_t* row = memory + (y & 1) * 0x2000 + (y >> 1) * 80;
    if (highResolution) {
      const Rgb& lit = kIrgbColours[colourSelect & 0x0F];
      for (int x = 0; x < 640; ++x) {
        if ((row[x >> 3] >> (7 - (x & 7))) & 1) SetDot(picture, x, y, lit);
      }
      continue;
    }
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
    for (int x = 0; x < 320; ++x) {
      const int value = (row[x >> 2] >> (6 - 2 * (x & 3))) & 3;
      SetDot(picture, x, y, kIrgbColours[value == 0 ? set[0] : set[value] | intense]);
    }
  }
}

}  // namespace platform
