// Adapter detection and display initialisation.
#pragma once

#include <cstdint>

namespace kurvo {

// Adapter codes: what a detected pair's adapter is, and the Adapter code.
constexpr uint8_t kAdapterNone = 0;
constexpr uint8_t kAdapterMda = 1;
constexpr uint8_t kAdapterCga = 2;
constexpr uint8_t kAdapterEga = 3;
constexpr uint8_t kAdapterMcga = 4;
constexpr uint8_t kAdapterVga = 5;
constexpr uint8_t kAdapterHgc = 6;      // Hercules Graphics Card
constexpr uint8_t kAdapterHgcPlus = 7;  // Hercules Graphics Card Plus
constexpr uint8_t kAdapterInColor = 8;  // Hercules InColor Card

// Monitor codes: the display on a detected pair's adapter.
constexpr uint8_t kMonitorNone = 0;
constexpr uint8_t kMonitorMonochrome = 1;  // MDA-type
constexpr uint8_t kMonitorCga = 2;         // CGA colour display
constexpr uint8_t kMonitorEga = 3;         // EGA enhanced colour display
constexpr uint8_t kMonitorAnalogMonochrome = 4;
constexpr uint8_t kMonitorAnalogColour = 5;

struct DetectedDisplays {
  uint8_t primaryAdapter = kAdapterNone;
  uint8_t primaryMonitor = kMonitorNone;
  uint8_t secondaryAdapter = kAdapterNone;
  uint8_t secondaryMonitor = kMonitorNone;
};

// The adapter in use, as the latest InitDisplay found it: one of the
// adapter codes above.
extern uint8_t adapterCode;
// True when adapterCode is kAdapterCga.
extern bool cgaFlag;

void DetectDisplays(DetectedDisplays& displays);
void InitDisplay();

void ResetAdapterState();

}  // namespace kurvo
