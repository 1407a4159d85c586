// The function evaluator: F(x) from the evaluation list, with every guard.
#pragma once

#include "function/compiler.h"
#include "platform/real.h"

namespace kurvo {

// F(x): stores x in compiledFunction.xCell and walks the list from head,
// each node writing its result cell. The failure value 2 x scale when a
// guard trips: an operand of magnitude 1e12 or more, a divisor below 1e-12,
// Tan where the cosine is 0, Ln of a number not above 0, Exp above 28 (below
// -10 it gives 0), a power out of range; or when the list has no node.
// Moves textCursor to column 1, row 1.
platform::Real EvaluateFunction(const EvaluationNode* head, platform::Real x);

}  // namespace kurvo
