// What the host of the virtual PC sees of kurvo: the main program, a report
// of the program's state for the state dump, and the two formula commands.
#pragma once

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

// --compile TEXT: prints the evaluation list; returns the exit code.
int RunCompileCommand(std::string_view text, std::ostream& out);
// --eval TEXT X...: prints F(x) for each X at the given Scale; returns the
// exit code (2 with a message on err for an X that is not a number).
int RunEvalCommand(int16_t scaleValue, std::string_view text, const std::vector<std::string>& xs,
                   std::ostream& out, std::ostream& err);

}  // namespace kurvo
