// The function compiler: Function text to an evaluation list.
#pragma once

#include <string_view>

#include "platform/real.h"

namespace kurvo {

struct EvaluationNode {
  char op = ' ';  // '+', '*', '/', '^', 'S', 'C', 'T', 'L', 'E'; ' ' ends the list
  platform::Real* left = nullptr;
  platform::Real* right = nullptr;
  platform::Real* result = nullptr;
  EvaluationNode* next = nullptr;
};

struct CompiledFunction {
  EvaluationNode* head = nullptr;
  platform::Real* xCell = nullptr;
  platform::Real* zeroCell = nullptr;
  platform::Real* minusOneCell = nullptr;
};

extern CompiledFunction compiledFunction;
extern bool compileOk;
extern bool usesX;

// Sets compiledFunction, compileOk, usesX and textPosition. Takes its
// cells, nodes and stack entries from the heap of the current machine; the
// cells and nodes of the previous compile are given back when it starts.
void CompileFunction(std::string_view text);

// Forgets the Compiled function without touching the heap: call it after
// installing a new machine (whose heap the old blocks never belonged to).
void ResetCompilerState();

}  // namespace kurvo
