// The plotting pass (Alt-P).
#pragma once

#include <cstdint>

#include "editor/function_text.h"

namespace kurvo {

void PlotFunction(FunctionText& text, int16_t scaleValue, int16_t left, int16_t right, bool on);

}  // namespace kurvo
