/*
 * Builds indexed pictures in memory for tests: a filled ground with its palette first, then glyphs
 * set dot by dot through SetDot.
 */
#include "host/testing/graphics_picture.h"

#include "platform/fonts.h"
#include "platform/render.h"

namespace host_testing {

platform::IndexedPicture GraphicsPicture(int width, int height, uint8_t ground) {
  platform::IndexedPicture picture;
  picture.width = width;
  picture.height = height;
  picture.dots.assign(static_cast<std::size_t>(width) * height, ground);
  for (int i = 0; i < 16; ++i) platform::SetColour(&picture, i, platform::kIrgbColours[i]);
  picture.paletteSize = 16;
  return picture;
}

void DrawGlyphText(platform::IndexedPicture* picture, int column, int row, int cellHeight,
                   const std::string& text, uint8_t foreground, uint8_t background) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The cast keeps characters from 0x80 up from giving a negative index. 'A' is 65, so its 8
    // bytes start at 520.
    const uint8_t* glyph = &platform::kFont8x8[static_cast<uint8_t>(text[i]) * 8];
    const int x0 = (column + static_cast<int>(i)) * 8;
    for (int r = 0; r < cellHeight; ++r) {
      const int y = row * cellHeight + r;
      // Rows below the picture are cut off, but columns are not: the text must fit the width.
      if (y >= picture->height) break;
      for (int x = 0; x < 8; ++x) {
        // Bit 0x80 is the leftmost dot. Testing r first keeps the read inside the glyph's 8 bytes
        // when cells are taller.
        const bool lit = r < 8 && (glyph[r] & (0x80 >> x)) != 0;
        SetDot(picture, x0 + x, y, lit ? foreground : background);
      }
    }
  }
}

}  // namespace host_testing
