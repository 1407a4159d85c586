// Video modes, the Screen geometry and the Colour settings.
#pragma once

#include <cstdint>

#include "platform/video_ports.h"

namespace kurvo {

struct ScreenGeometry {
  uint8_t mode = 3;
  uint16_t videoSegment = 0xB800;
  uint16_t textColumns = 80;
  uint16_t textRows = 25;
  uint8_t charHeight = 8;
  uint16_t pixelHeight = 200;
  uint16_t pixelWidth = 640;
  uint16_t leftMargin = 72;
  int16_t originX = 356;
  int16_t originY = 93;
  uint16_t xTickSpacing = 16;
  uint16_t yTickSpacing = 7;
};

struct ColourSettings {
  uint8_t foreground = 14;
  uint8_t background = 1;
  uint8_t textAttribute = 0x1E;
};

extern ScreenGeometry geometry;
extern ColourSettings colours;
// True while a graphics mode that the program entered is in force and the
// saved text state has still to be put back.
extern bool graphicsActive;

// The graphics controller's mode register while mode 16 or 18 is in force
// (write mode 2, read mode 1), with its index left on the bit mask: the
// drawing primitives, the cursor mark and the printer dump rely on it.
constexpr uint8_t kPlanarDrawingMode = platform::kWriteMode2 | platform::kReadMode1;

uint8_t ReadGeometry();
void EnterGraphicsMode(uint16_t requestedMode);
void EnterHerculesGraphics();
void LeaveGraphicsMode();
void RestoreHerculesText();
void UpdateColourAttributes();

// Program start: geometry, colours, graphicsActive and the saved text state.
void ResetVideoModeState();

}  // namespace kurvo
