// The graph dump to a 9-pin printer (Alt-O).
#pragma once

#include <cstdint>

namespace kurvo {

void PrintGraph();
// The character of a waiting key (its scan code in scanCode), or FFh when
// none is waiting.
uint8_t PollKey(uint8_t& scanCode);

void ResetPrinterState();

}  // namespace kurvo
