// kurvo's icons, drawn from a picture of its own screen: a square of the
// graph shrunk so that an icon pixel shows every line that passes through
// its block of screen dots, however small the icon.
#pragma once

#include "host/pictures/png_file.h"
#include "platform/scanout.h"

namespace host {

// A square of screen dots.
struct IconSquare {
  int left = 0;
  int top = 0;
  int side = 0;
};

// The square for an icon of size pixels: the largest whole multiple of
// size that is at most mostSide dots and fits the picture, centred on
// (centreX, centreY) as far as the picture allows. Every icon pixel then
// stands for a block of the same number of whole dots.
IconSquare IconSquareAround(const platform::Picture& picture, int centreX, int centreY,
                            int mostSide, int size);

// The square shrunk to size x size RGB pixels. The ground is the square's
// commonest colour; an icon pixel whose block holds any dot of another
// colour takes the commonest of those colours, else the ground.
PngImage DrawIcon(const platform::Picture& picture, const IconSquare& square, int size);

}  // namespace host
