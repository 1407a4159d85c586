// The plotting pass (Alt-P).
#pragma once

#include <cstdint>

#include "editor/function_text.h"
#include "function/compiler.h"
#include "platform/real.h"

namespace kurvo {

// Alt-P: compiles text (compiledFunction, compileOk, usesX, textPosition).
// When it does not compile: the error notice on the bottom row, a key (the
// console's read-key, into keyEvent.character), the editor at the stop
// position, and nothing plotted. Otherwise "Plotting" on row 1 and, over the
// screen: without x, a line at F(-1) from left to originX and at F(1) on to
// right; with x, two halves from originX out to right and to its mirror
// column (left bounds only the line), each point with |raw row| below
// pixelHeight joined to the previous one of its half. scaleValue gives the
// units per pixel; the evaluator's failure value follows scale.
void PlotFunction(FunctionText& text, int16_t scaleValue, int16_t left, int16_t right, bool on);

// What the pass calls for F(x): EvaluateFunction, unless a test has put an
// observer in its place (ResetPlotEvaluator, part of ResetProgramState, puts
// it back).
using PlotEvaluator = platform::Real (*)(const EvaluationNode* head, platform::Real x);
extern PlotEvaluator plotEvaluator;
void ResetPlotEvaluator();

}  // namespace kurvo
