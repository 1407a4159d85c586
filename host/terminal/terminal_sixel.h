// Graphics screens as sixel images, for terminals that draw them (xterm
// -ti vt340, mlterm, foot, WezTerm, ...): the picture's own dots in its own
// colours, scaled to the terminal's 4:3 box (terminal_image.h). The
// encoding is libsixel's, handed the picture's palette as it is, so no
// colour is changed.
#pragma once

#include <string>

#include "host/terminal/terminal_image.h"
#include "platform/scanout.h"

namespace host {

// Where the image goes: its top left terminal cell (from 0) and its size
// in pixels.
struct SixelBox {
  int column = 0;
  int row = 0;
  int width = 0;
  int height = 0;
};

// The longest side of an image: a terminal may say its window is 65535
// pixels across, and an image of that size would take gigabytes.
constexpr int kLargestImageSide = 4096;

// The largest 4:3 box on a terminal of columns x rows cells of
// cellWidth x cellHeight pixels, centred, leaving the last row free (an
// image that reaches it would scroll the screen), and at most
// kLargestImageSide pixels wide (so 3072 high).
SixelBox FitSixelBox(int columns, int rows, int cellWidth, int cellHeight);

// The part `rect` of the image as one sixel image (DCS ... ST), to be drawn
// with the cursor on the terminal cell of its top left. Empty when libsixel
// fails or the part is not within the image.
std::string EncodeSixel(const ScaledImage& image, const ImageRect& rect);

// The picture scaled to width x height as one sixel image.
std::string EncodeSixel(const platform::IndexedPicture& picture, int width, int height);

}  // namespace host
