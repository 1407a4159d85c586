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

// Up to two display subsystems, the one in use first. A pair of two zeros
// is empty.
struct DetectedDisplays {
  uint8_t primaryAdapter = kAdapterNone;
  uint8_t primaryMonitor = kMonitorNone;
  uint8_t secondaryAdapter = kAdapterNone;
  uint8_t secondaryMonitor = kMonitorNone;
};

// The adapter in use, as the latest InitDisplay found it: one of the
// adapter codes above.
extern uint8_t adapterCode;
// True when adapterCode is kAdapterCga (the title screens' frame then
// avoids CGA snow).
extern bool cgaFlag;

// Fills `displays` afresh from the video BIOS (INT 10h AX=1A00h, AH=12h
// BL=10h, AH=0Fh) and register probes of the colour and monochrome 6845s and
// the Hercules status port; each probed register is put back, video memory
// is not touched. Without an MCGA or VGA the pair whose display the mode in
// force suits comes first. Reads and changes no program state.
void DetectDisplays(DetectedDisplays& displays);

// Display initialisation before a text screen: detects the displays, sets
// adapterCode and cgaFlag from the primary pair, sets an 80-column text mode
// through the console (2 when mode 7 is in force, else 3), reads the
// geometry again and clears the screen in the text attribute. Changes
// adapterCode, cgaFlag, geometry and graphicsActive (ReadGeometry) and the
// colours (UpdateColourAttributes).
void InitDisplay();

// Program start: no adapter, cgaFlag false.
void ResetAdapterState();

}  // namespace kurvo
