// Graphics pictures for the tests of what the frontends make of them: a
// screen of one colour, with texts drawn as the program draws them (ROM
// font glyphs in a foreground on a background) and single dots.
#pragma once

#include <cstdint>
#include <string>

#include "platform/scanout.h"

namespace host_testing {

// width x height dots of colour `ground`, with the sixteen IRGB colours
// as its palette.
platform::IndexedPicture GraphicsPicture(int width, int height, uint8_t ground);

// text at character column and row (from 0) of cells cellHeight rows high:
// the glyph in the top 8 rows in foreground, the rest in background.
void DrawGlyphText(platform::IndexedPicture* picture, int column, int row, int cellHeight,
                   const std::string& text, uint8_t foreground, uint8_t background);

inline void SetDot(platform::IndexedPicture* picture, int x, int y, uint8_t colour) {
  picture->dots[static_cast<std::size_t>(y) * picture->width + x] = colour;
}

}  // namespace host_testing
