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

// Sets compiledFunction, compileOk, usesX and textPosition.
void CompileFunction(std::string_view text);

void ResetCompilerState();

}  // namespace kurvo
