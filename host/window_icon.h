// The icon of kurvo's window: the 64-pixel one of the icons that
// tools/make_icons.cpp draws at build time from kurvo's own screen.
#pragma once

#include <cstdint>

namespace host {

struct WindowIcon {
  int size = 0;                  // size x size pixels; 0: no icon
  const uint8_t* rgb = nullptr;  // size * size * 3 bytes, rows top first
};

// Defined in the source make_icons generates, which only the kurvo
// executable links.
WindowIcon KurvoWindowIcon();

}  // namespace host
