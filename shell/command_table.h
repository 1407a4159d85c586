// The commands of the command loop, by the scan code of their Alt key.
#pragma once

#include <cstdint>

#include "platform/key_codes.h"

namespace kurvo {

// Alt-Q ends the loop in the main program; it and every other scan code
// without a command do nothing here.
constexpr uint8_t kQuitScanCode = platform::scan::kQ;

// Runs the command of an extended key's scan code, if it has one: Alt-F
// (EditFunction with the screen column 10), Alt-P (PlotFunction on the
// plotting area), Alt-S, Alt-C, Alt-L, Alt-M, Alt-O and Alt-H.
void RunCommand(uint8_t scanCode);

}  // namespace kurvo
