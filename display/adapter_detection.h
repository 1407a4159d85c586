// Adapter detection and display initialisation.
#pragma once

#include <cstdint>

namespace kurvo {

struct DetectedDisplays {
  uint8_t primaryAdapter = 0;
  uint8_t primaryMonitor = 0;
  uint8_t secondaryAdapter = 0;
  uint8_t secondaryMonitor = 0;
};

// 0 none, 1 MDA, 2 CGA, 3 EGA, 4 MCGA, 5 VGA, 6 HGC, 7 HGC+, 8 InColor.
extern uint8_t adapterCode;
// True when adapterCode is 2.
extern bool cgaFlag;

void DetectDisplays(DetectedDisplays& displays);
void InitDisplay();

void ResetAdapterState();

}  // namespace kurvo
