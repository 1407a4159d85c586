// Drawing primitives: they write the adapter's video memory directly in the
// CGA (mode 6), Hercules (mode 7) or planar EGA/VGA (modes above 7) layout.
#pragma once

#include <cstdint>
#include <string_view>

namespace kurvo {

// Text columns and rows counted from 1: column c covers pixel columns
// 8(c-1) to 8(c-1)+7, row r the charHeight pixel rows from charHeight(r-1).
struct TextCursor {
  int16_t column = 1;
  int16_t row = 1;
};

// Where DrawText draws next. Not reset by a mode change: callers set it.
extern TextCursor textCursor;

// Stores the column and row in textCursor, unchecked.
void SetTextCursor(int16_t column, int16_t row);

// Sets (on) or clears one pixel in the layout of geometry.mode; drops it
// unless 1 <= x < pixelWidth and 1 <= y < pixelHeight (column 0 and row 0
// are never drawn). Planar modes write the foreground or background colour
// through the bit mask, and expect the controller's index on the bit mask.
void PutPixel(int16_t x, int16_t y, bool on);

// PutPixel for every point of the line, both ends included, one per step
// along the longer axis (x when they are equal); the other coordinate is
// start + Trunc(offset x slope + 0.5) in Real arithmetic. Each point is
// clipped on its own.
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool on);

// Paints the character cell at (column, row): the 8x8 ROM glyph (codes 0 to
// 127; others are blank) in the top eight pixel rows, blank below. Planar
// modes paint foreground on background and leave the index on the bit mask;
// the CGA and Hercules layouts light the glyph on a dark cell. Draws nothing
// outside columns 1 to textColumns and rows 1 to textRows.
void DrawGlyph(uint16_t column, uint16_t row, uint8_t character);

// Draws at most the first 80 characters of text at textCursor, along its
// row (characters past textColumns are dropped, never wrapped), and moves
// textCursor.column behind the last one unless that one reaches column
// textColumns - 1 or beyond. An empty text changes nothing.
void DrawText(std::string_view text);

// Program start: textCursor at column 1, row 1.
void ResetDrawState();

}  // namespace kurvo
