// Placeholder until the plotting pass lands.
#include "graph/plot.h"

namespace kurvo {

void PlotFunction(FunctionText&, int16_t, int16_t, int16_t, bool) {}

}  // namespace kurvo
