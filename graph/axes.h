// The frame of axes, ticks and labels; the Alt-S and Alt-C commands.
#pragma once

#include <cstdint>

namespace kurvo {

// The frame, drawn with PutPixel, DrawLine and DrawText (and clipped as
// they clip): the x axis on row originY, a dot in every column from left to
// right that is divisible by 4, ticks every xTickSpacing from originX
// hanging under bottom, and a label every ten ticks in text row
// textRows - 1; the y axis in column originX, a dot on every even row from
// top to bottom, ticks every yTickSpacing from originY left of leftMargin,
// and labels ending in text column leftMargin / 8 - 2. Ten ticks stand for
// scaleValue (the standard area holds -scaleValue, 0 and scaleValue on
// each axis). Moves textCursor.
void DrawAxes(int16_t scaleValue, int16_t left, int16_t right, int16_t top, int16_t bottom,
              bool on);

// DrawAxes in set pixels with the Scale and the plotting area of the Screen
// geometry: columns leftMargin to pixelWidth - 10, and rows 8 down to
// pixelHeight - 3 x charHeight + 2.
void DrawStandardAxes();

// Alt-S: the prompt on row 1, then WaitKeyWithMark at column 31 of row 1
// until a digit 0 to 4 (no other way out but Ctrl-C and Ctrl-Break); scale
// := 10 to that power. Re-enters the mode in force, which clears the
// screen, and draws the frame. Changes scale and keyEvent; the Function
// text stays.
void SelectScale();

// Alt-C: re-enters the mode in force, which clears the screen, draws the
// frame, and empties the Function text (all blank, length 0) with
// textPosition 1.
void ClearPlot();

}  // namespace kurvo
