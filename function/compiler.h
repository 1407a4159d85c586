// The function compiler: Function text to an evaluation list.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/real.h"

namespace kurvo {

// One node of the evaluation list, in postfix order; its operands and
// result are cells (heap blocks holding one Real) shared by reference.
struct EvaluationNode {
  char op = ' ';  // '+', '*', '/', '^', 'S', 'C', 'T', 'L', 'E'; ' ' ends the list
  platform::Real* left = nullptr;
  platform::Real* right = nullptr;
  platform::Real* result = nullptr;
  EvaluationNode* next = nullptr;
};

// The list of the latest compile and its shared cells: every x of the text
// reads xCell, every minus sign multiplies by minusOneCell, and the text
// is compiled as 0 + text from zeroCell.
struct CompiledFunction {
  EvaluationNode* head = nullptr;
  platform::Real* xCell = nullptr;
  platform::Real* zeroCell = nullptr;
  platform::Real* minusOneCell = nullptr;
};

extern CompiledFunction compiledFunction;
// The latest compile: the text compiled; the text holds the variable x.
extern bool compileOk;
extern bool usesX;

// Compiles the first 255 characters of text. Sets compiledFunction,
// compileOk, usesX and textPosition: 1 when the scan reached the end of the
// text, compiled or not (an unclosed "(", operands side by side), and for
// an empty text; else the place where the scan stopped. Takes its cells,
// nodes and stack entries from the heap of the current machine (running
// out is the run time's heap-overflow report); the cells and nodes of the
// previous compile are given back when it starts.
void CompileFunction(std::string_view text);

// What a compile of a text gives: compileOk and textPosition as
// CompileFunction would leave them.
struct CompileOutcome {
  bool ok = false;
  int16_t position = 1;
};

// Compiles text as CompileFunction does and gives back how it went, leaving
// compiledFunction, compileOk, usesX and textPosition as they were, and the
// compile of theirs with its blocks. It takes its own blocks from the heap
// above that compile's mark and releases the heap to where it found it
// before it returns; a block it took from space that compile had freed
// stays in use until the next CompileFunction gives that compile back.
CompileOutcome TryCompile(std::string_view text);

// Forgets the Compiled function without touching the heap: call it after
// installing a new machine (whose heap the old blocks never belonged to).
void ResetCompilerState();

}  // namespace kurvo
