// The code page 437 character sets of the PC's video ROMs, converted at build
// time from the PC-style console fonts of the system. Each glyph is one byte
// per pixel row, top row first, bit 7 the leftmost pixel.
#pragma once

#include <cstdint>

namespace platform {

extern const uint8_t kFont8x8[256 * 8];    // CGA, and the BIOS font at F000:FA6E
extern const uint8_t kFont8x14[256 * 14];  // EGA and MDA/Hercules (9 dots wide)
extern const uint8_t kFont8x16[256 * 16];  // VGA (9 dots wide) and MCGA

}  // namespace platform
