// Pieces the cards' scan-out shares: colours, a blank picture, and the
// drawing of a character-cell screen.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/scanout.h"

namespace platform {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

// The sixteen IRGB colours of a CGA/EGA colour display (colour 6 brown).
extern const Rgb kIrgbColours[16];
// Colour n of a 6-bit EGA palette entry (rgbRGB) on an enhanced display.
Rgb EgaColour(uint8_t entry);
// Levels of a monochrome display: dark, normal, intense.
extern const Rgb kMonoNormal;
extern const Rgb kMonoIntense;

void StartPicture(Picture* picture, int width, int height);
inline void SetDot(Picture* picture, int x, int y, Rgb colour) {
  uint8_t* dot = &picture->rgb[(static_cast<std::size_t>(y) * picture->width + x) * 3];
  dot[0] = colour.r;
  dot[1] = colour.g;
  dot[2] = colour.b;
}

struct TextScreen {
  int columns = 80;
  int rows = 25;
  int cellWidth = 8;  // 9: the ninth dot column repeats the eighth for C0h-DFh
  int cellHeight = 8;
  const uint8_t* glyphs = nullptr;  // row r of glyph c at glyphs[c * glyphStride + r]
  int glyphStride = 8;
  // Attribute bit 7 blinks (drawn steady, background from bits 4-6 only);
  // when false it selects a bright background.
  bool blink = true;
  // MDA attribute rules: intensity, underline (foreground 1), reverse (70h),
  // invisible (00h).
  bool monochrome = false;
  int underlineRow = 12;
  // Cell i's character and attribute.
  const uint8_t* characters = nullptr;
  const uint8_t* attributes = nullptr;
};

// Draws the cells in the colours (attribute colour n is colours[n]).
void DrawTextScreen(const TextScreen& screen, const Rgb colours[16], Picture* picture);

// Draws a two-bank CGA graphics screen (modes 4 to 6) from the byte the
// processor sees at each B800h offset. colourSelect is port 3D9h's value;
// modeControl port 3D8h's.
void DrawCgaGraphics(const uint8_t* memory, uint8_t modeControl, uint8_t colourSelect,
                     Picture* picture);

}  // namespace platform
