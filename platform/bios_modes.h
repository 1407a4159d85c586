// The ROM's table of the standard BIOS video modes, shared by the mode set
// and by the cards that program themselves from it.
#pragma once

#include <cstdint>

namespace platform {

enum class ModeLayout {
  kText,      // character/attribute cells
  kCga,       // two-bank CGA graphics (modes 4 to 6)
  kPlanar,    // EGA/VGA planes (modes 13 to 18)
  kLinear256  // one byte per pixel (mode 19)
};

struct ModeInfo {
  uint8_t mode = 0;
  ModeLayout layout = ModeLayout::kText;
  uint16_t columns = 0;   // text columns (BDA 004A)
  uint16_t rows = 25;     // text rows
  uint16_t pageSize = 0;  // BDA 004C
  uint16_t width = 0;     // pixels of a graphics mode
  uint16_t height = 0;
  uint8_t modeControl = 0;  // BDA 0065: the CGA/MDA mode-control value
  uint8_t palette = 0;      // BDA 0066: the CGA colour-select value
  uint16_t segment = 0;     // where the processor sees the mode's memory
};

// Null for a mode number the ROM does not know.
const ModeInfo* FindModeInfo(int mode);

// The character-cell modes.
inline bool IsTextMode(int mode) { return mode <= 3 || mode == 7; }

}  // namespace platform
