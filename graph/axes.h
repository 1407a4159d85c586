// The frame of axes, ticks and labels; the Alt-S and Alt-C commands.
#pragma once

#include <cstdint>

namespace kurvo {

void DrawAxes(int16_t scaleValue, int16_t left, int16_t right, int16_t top, int16_t bottom,
              bool on);
// DrawAxes with the Scale and the plotting area of the Screen geometry.
void DrawStandardAxes();
void SelectScale();
void ClearPlot();

}  // namespace kurvo
