// The picture that the adapter in use shows, as RGB, one pixel per dot.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

class Machine;

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3 bytes, rows top first
};

// Text modes from the character/attribute cells with the adapter's font
// (8x8 CGA/MCGA, 8x14 EGA, 9x16 VGA, 9x14 MDA/Hercules) and the 16-colour
// palette (blink shown as bright background off); mode 6 in the
// colour-select foreground on black; modes 13 to 18 from the four planes
// through the palette; Hercules graphics 720x348 from its four banks. A
// machine with no adapter shows a black 640x400 picture.
Picture ScanOut(const Machine& machine);

// Grows whenever video memory, a register that changes the picture, or the
// palette changes; a frontend redraws only when it moved.
uint64_t PictureChangeCount(const Machine& machine);

}  // namespace platform
