// What the host of the virtual PC sees of kurvo: the main program, a report
// of the program's state for the state dump, the two formula commands, and
// the check of a formula before it is typed, with the limits of the function
// line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kurvo {

// Receives the program's part of the state dump as nested named values.
class StateWriter {
 public:
  virtual ~StateWriter() = default;
  virtual void Number(std::string_view name, int64_t value) = 0;
  virtual void Boolean(std::string_view name, bool value) = 0;
  virtual void Text(std::string_view name, std::string_view value) = 0;
  virtual void BeginObject(std::string_view name) = 0;
  virtual void EndObject() = 0;
};

// Resets every piece of program-wide state to its value at program start.
void ResetProgramState();

// The main program, on the current machine. Ends through platform::ExitProgram
// or returns after its closing steps (exit code 0).
void RunKurvo();

// scale, functionText, textPosition, keyEvent, adapterCode, geometry,
// colours, graphicsActive, textCursor, compileOk, usesX.
void ReportProgramState(StateWriter& writer);

// The function line holds this many characters: the compiler reads no
// more of a text, so --compile and --eval take no longer formula.
constexpr std::size_t kFunctionLineLength = 255;
// The function line editor grows the text to at most this many typed
// characters, so --plot, which types its formulas, takes no longer one.
constexpr std::size_t kEditorLength = 252;

// What the program makes of a formula: whether it compiles, where the
// compile stopped, and the first character the function line editor would
// not take if the formula were typed.
struct FormulaCheck {
  bool compiles = false;
  // The Text position after the compile: 1 when the scan reached the end of
  // the text (compiled or not), else the place where it stopped.
  int position = 1;
  // The place (from 1) of the first character that typing leaves out, 0
  // when the editor takes every one. Length is not looked at: a text over
  // kEditorLength is the caller's to refuse.
  std::size_t refusedPlace = 0;
};

// Compiles text as --compile does and looks at each character as the
// editor does, on the current machine (one with no display card when there
// is none), and changes none of the program's state: the compile is
// TryCompile's (function/compiler.h), which gives the heap back.
FormulaCheck CheckFormula(std::string_view text);

// --compile TEXT: prints the evaluation list; returns the exit code.
int RunCompileCommand(std::string_view text, std::ostream& out);
// --eval TEXT X...: prints F(x) for each X at the given Scale; returns the
// exit code (2 with a message on err for an X that is not a number).
int RunEvalCommand(int16_t scaleValue, std::string_view text, const std::vector<std::string>& xs,
                   std::ostream& out, std::ostream& err);

}  // namespace kurvo
