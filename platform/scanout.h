// The picture that the adapter in use shows, as RGB, one pixel per dot.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

class Machine;

// One character cell of a text screen as it is shown: the colours are those
// the dots of the glyph and of the ground have on the display.
struct PictureCell {
  uint8_t character = 0;
  uint8_t glyphRgb[3] = {0, 0, 0};
  uint8_t groundRgb[3] = {0, 0, 0};
  bool underline = false;
};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3 bytes, rows top first
  // A text mode also gives its cells, row by row, so that a frontend can
  // show them as characters; graphics modes leave them empty.
  int textColumns = 0;
  int textRows = 0;
  std::vector<PictureCell> cells;
};

// The same picture as palette indices, one byte a dot: every card shows at
// most 16 colours at a time (256 in mode 19), so a PNG can be written from
// it without the RGB picture's three bytes a dot.
struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> dots;     // width * height palette indices, rows top first
  uint8_t palette[256][3] = {};  // RGB of each index
  int paletteSize = 0;           // indices below this one are in use
  // As in Picture.
  int textColumns = 0;
  int textRows = 0;
  std::vector<PictureCell> cells;
};

// Text modes from the character/attribute cells with the adapter's font
// (8x8 CGA/MCGA, 8x14 EGA, 9x16 VGA, 9x14 MDA/Hercules) and the 16-colour
// palette (blink shown as bright background off); mode 6 in the
// colour-select foreground on black; modes 13 to 18 from the four planes
// through the palette; Hercules graphics 720x348 from its four banks. A
// machine with no adapter shows a black 640x400 picture.
Picture ScanOut(const Machine& machine);
IndexedPicture ScanOutIndexed(const Machine& machine);
// The RGB picture of an indexed one.
Picture ToRgb(const IndexedPicture& indexed);

// Grows whenever video memory, a register that changes the picture, or the
// palette changes; a frontend redraws only when it moved.
uint64_t PictureChangeCount(const Machine& machine);

}  // namespace platform
