// The plotting pass (Alt-P).
#pragma once

#include <cstdint>

#include "editor/function_text.h"
#include "function/compiler.h"
#include "platform/real.h"

namespace kurvo {

void PlotFunction(FunctionText& text, int16_t scaleValue, int16_t left, int16_t right, bool on);

// What the pass calls for F(x): EvaluateFunction, unless a test has put an
// observer in its place (ResetPlotEvaluator puts it back).
using PlotEvaluator = platform::Real (*)(const EvaluationNode* head, platform::Real x);
extern PlotEvaluator plotEvaluator;
void ResetPlotEvaluator();

}  // namespace kurvo
