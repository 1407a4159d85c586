// Placeholder until the frame lands.
#include "graph/axes.h"

namespace kurvo {

void DrawAxes(int16_t, int16_t, int16_t, int16_t, int16_t, bool) {}
void DrawStandardAxes() {}
void SelectScale() {}
void ClearPlot() {}

}  // namespace kurvo
