// Video modes, the Screen geometry and the Colour settings.
#pragma once

#include <cstdint>

#include "platform/video_ports.h"

namespace kurvo {

// The record of the mode in force. ReadGeometry rewrites every field but
// pixelWidth and leftMargin, which never change.
struct ScreenGeometry {
  uint8_t mode = 3;                // as the BIOS reports it (7 in Hercules graphics too)
  uint16_t videoSegment = 0xB800;  // B000h, A000h or B800h
  uint16_t textColumns = 80;       // in modes above 7 also the bytes of a pixel row
  uint16_t textRows = 25;
  uint8_t charHeight = 8;      // pixel rows of a text row
  uint16_t pixelHeight = 200;  // 350 in Hercules graphics, though 348 rows show
  uint16_t pixelWidth = 640;   // on the 720-dot Hercules screen too
  uint16_t leftMargin = 72;    // left of the plot area, for the y labels
  int16_t originX = 356;       // pixel column of the y axis
  int16_t originY = 93;        // pixel row of the x axis
  uint16_t xTickSpacing = 16;
  uint16_t yTickSpacing = 7;
};

struct ColourSettings {
  uint8_t foreground = 14;       // 0 to 15: set pixels and text in graphics
  uint8_t background = 1;        // 0 to 7: cleared pixels, text cells, a clear in modes 16 and 18
  uint8_t textAttribute = 0x1E;  // foreground + 16 x background; 0Fh in mode 7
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

// Reads the mode in force (INT 10h AH=0Fh), stores it in geometry.mode and
// returns it; the other fields follow from it and the BIOS data area (the
// columns; above mode 7 the rows and character height too). graphicsActive
// becomes "the mode is a graphics mode", except that mode 7 (Hercules
// graphics or text) keeps it, cleared only on an MDA.
uint8_t ReadGeometry();

// Enters a graphics mode and clears the screen: 7 (Hercules graphics) on an
// EGA, VGA or Hercules card; 13 to 19, 88 and 89 through the BIOS on an EGA
// or VGA (cleared to the background, the controller in kPlanarDrawingMode);
// 4 to 6 through the BIOS on a CGA, EGA, MCGA or VGA (the colour-select
// register takes the foreground). Any other request changes nothing on the
// screen. Saves the text state first unless graphicsActive; changes
// geometry and graphicsActive (false when no branch took the request).
void EnterGraphicsMode(uint16_t requestedMode);

// Programs a Hercules card's 6845 and mode ports for 720x348 graphics
// (page 0), sets graphicsActive and clears B000:0000 to B000:7FFE. Leaves
// the geometry to the caller's ReadGeometry.
void EnterHerculesGraphics();

// After a text mode set: when graphicsActive, puts back the equipment word
// and the BIOS video bytes saved on the way into graphics (first clearing
// the text page and reprogramming the card for text when Hercules graphics
// is on a VGA or Hercules card) and clears graphicsActive. Otherwise
// nothing.
void LeaveGraphicsMode();

// In mode 7 only: the monochrome 80x25 text registers and mode control
// (text, video on, blink, page 0).
void RestoreHerculesText();

// textAttribute := foreground + 16 x background, after background is
// masked to 0-7; 0Fh in mode 7. The console's text attribute follows.
void UpdateColourAttributes();

// Program start: geometry, colours, graphicsActive and the saved text state.
void ResetVideoModeState();

}  // namespace kurvo
