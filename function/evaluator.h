// The function evaluator: F(x) from the evaluation list, with every guard.
#pragma once

#include "function/compiler.h"
#include "platform/real.h"

namespace kurvo {

// F(x), or the failure value 2 x Scale when a guard trips. Moves the
// Graphics text cursor to column 1, row 1.
platform::Real EvaluateFunction(const EvaluationNode* head, platform::Real x);

}  // namespace kurvo
