#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "editor/function_text.h"
#include "function/compiler.h"
#include "function/evaluator.h"
#include "function/scale.h"
#include "platform/exit.h"
#include "platform/key_codes.h"
#include "platform/machine.h"
#include "platform/real.h"
#include "platform/testing/scripted_host.h"
#include "shell/program_entry.h"
#include "shell/testing/program_harness.h"
#include "shell/testing/program_test.h"

namespace kurvo {
namespace {

class FormulaCommandsTest : public test_support::ProgramTest {
 protected:
  std::ostringstream out;
  std::ostringstream err;
};

TEST_F(FormulaCommandsTest, CompilePrintsTheList) {
  EXPECT_EQ(RunCompileCommand("3.5*x-1", out), 0);
  // The trailing -1 becomes M times 1 as R2, and the last entry adds the result R3 to the zero
  // cell Z.
  EXPECT_EQ(out.str(),
            "compileOk=1 usesX=1 position=1\n"
            "1 * 3.5 X\n"
            "2 * M 1\n"
            "3 + R1 R2\n"
            "4 + Z R3\n");
}

TEST_F(FormulaCommandsTest, CompilePrintsFunctionsAndNumerals) {
  EXPECT_EQ(RunCompileCommand("Exp(0.125)/3", out), 0);
  EXPECT_EQ(out.str(),
            "compileOk=1 usesX=0 position=1\n"
            "1 E - 0.125\n"
            "2 / R1 3\n"
            "3 + Z R2\n");
}

TEST_F(FormulaCommandsTest, CompileFailureExitsWithOne) {
  EXPECT_EQ(RunCompileCommand("x+y+1", out), 1);
  // Only the first line is compared, as entries made before the failure may follow it; position 3
  // is the y.
  EXPECT_EQ(out.str().substr(0, out.str().find('\n') + 1), "compileOk=0 usesX=1 position=3\n");
  std::ostringstream empty;
  EXPECT_EQ(RunCompileCommand("", empty), 1);
  EXPECT_EQ(empty.str(), "compileOk=0 usesX=0 position=1\n");
}

TEST_F(FormulaCommandsTest, EvalPrintsOneValuePerX) {
  EXPECT_EQ(RunEvalCommand(10, "(x/2) + Sin(x)", {"2"}, out, err), 0);
  EXPECT_NEAR(std::strtod(out.str().c_str(), nullptr), 1.9092974268, 1e-9);
  EXPECT_EQ(err.str(), "");

  std::ostringstream values;
  EXPECT_EQ(RunEvalCommand(10, "1/x", {"-4", "0", "1e12", "-0.5", "+2"}, values, err), 0);
  // 1/0 and 1/1e12 both come out as 20, twice the scale of 10.
  EXPECT_EQ(values.str(), "-0.25\n20\n20\n-2\n0.5\n");
}

TEST_F(FormulaCommandsTest, EvalUsesTheGivenScale) {
  EXPECT_EQ(RunEvalCommand(1, "Ln(x)", {"0"}, out, err), 0);
  EXPECT_EQ(RunEvalCommand(10000, "Ln(x)", {"0", "1"}, out, err), 0);
  EXPECT_EQ(out.str(), "2\n20000\n0\n");
}

TEST_F(FormulaCommandsTest, EvalOfATextThatDoesNotCompile) {
  EXPECT_EQ(RunEvalCommand(10, "2*-x", {"1", "2"}, out, err), 1);
  EXPECT_EQ(out.str(), "compileOk=0 usesX=0 position=3\n");
}

TEST_F(FormulaCommandsTest, BadXIsAnErrorBeforeAnyOutput) {
  // 1e39 is past the largest Real, and strtod stops early in 1e. It would accept 0x10, nan and
  // inf, so the check of the characters has to refuse them.
  const char* const bad[] = {"abc", "", "1,5", "0x10", "nan", "inf", "1e", "--4", "1e39", "4 "};
  for (const char* x : bad) {
    SCOPED_TRACE(x);
    std::ostringstream o, e;
    EXPECT_EQ(RunEvalCommand(10, "x", {"1", x}, o, e), 2);
    EXPECT_EQ(o.str(), "");
    EXPECT_NE(e.str().find(std::string("'") + x + "'"), std::string::npos) << e.str();
    EXPECT_EQ(e.str().find('\n'), e.str().size() - 1) << "one line";
  }
}

TEST_F(FormulaCommandsTest, TinyXBecomesZero) {
  EXPECT_EQ(RunEvalCommand(10, "x+1", {"1e-300"}, out, err), 0);
  EXPECT_EQ(out.str(), "1\n");
}

// What a person gets who types the formula and plots it: Alt-F, the text,
// Enter, Alt-P, and the run ends at the next key wait (the command prompt,
// or the key after the notice that it does not compile).
struct Typed {
  std::string functionText;
  bool compileOk = false;
  int textPosition = 0;
};

Typed TypeAndPlot(const std::string& text) {
  platform::ScriptedHost host;
  host.AddKey(platform::TypedKeyWord(' '));  // the title screen
  host.AddKey(platform::AltKeyWord('F'));
  host.AddText(text);
  host.AddKey(platform::kEnterKey);
  host.AddKey(platform::AltKeyWord('P'));
  test_support::StartProgram("vga", &host);
  const platform::MachineStop stop = platform::RunProgram(RunKurvo);
  EXPECT_EQ(stop.reason, platform::StopReason::kKeysExhausted);
  EXPECT_TRUE(host.keys().empty());
  return {std::string(functionText.view()), compileOk, textPosition};
}

struct CheckCase {
  const char* name;
  std::string text;
  bool compiles;
  int position;
  std::size_t refusedPlace;
  // What the editor keeps of a text with characters it refuses.
  std::string kept = "";
};

// CheckFormula says what typing and plotting the formula would do: the
// text the editor keeps (all of it, or all but what it refused), and the
// outcome of Alt-P's compile of that text.
TEST(CheckFormulaTest, SaysWhatTypingAndPlottingTheFormulaDo) {
  std::string longest = "x";
  while (longest.size() + 2 < kEditorLength) longest += "+1";
  longest += " ";
  ASSERT_EQ(longest.size(), kEditorLength);
  const CheckCase cases[] = {
      {"a formula that compiles", "(x/2) + Sin(x)", true, 1, 0},
      {"upper and lower case", "EXP(X)*ln(x)", true, 1, 0},
      {"the longest the editor takes", longest, true, 1, 0},
      {"a stop in the middle", "x+y+1", false, 3, 0},
      {"a minus after an operator", "2*-x", false, 3, 0},
      {"an unclosed group: the scan reached the end", "(x", false, 1, 0},
      {"an empty formula", "", false, 1, 0},
      {"a comma", "x,2", false, 2, 2, "x2"},
      {"a dollar at the end", "Sin(x)$", false, 1, 7, "Sin(x)"},
      {"a tab", "x\t1", false, 2, 2, "x1"},
      {"a byte above 127", "x+\xe9", false, 1, 3, "x+"},
      {"the first of two refused", "1@x#", false, 2, 2, "1x"},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Typed typed = TypeAndPlot(c.text);
    const FormulaCheck check = CheckFormula(c.text);
    EXPECT_EQ(check.compiles, c.compiles);
    EXPECT_EQ(check.position, c.position);
    EXPECT_EQ(check.refusedPlace, c.refusedPlace);
    // The key after the last character (Enter) pads the text with the blank
    // under the cursor, which changes no compile.
    if (c.refusedPlace == 0) {
      EXPECT_EQ(typed.functionText, c.text + " ");
      EXPECT_EQ(typed.compileOk, check.compiles);
      EXPECT_EQ(typed.textPosition, check.position);
    } else {
      EXPECT_EQ(typed.functionText, c.kept + " ");
    }
  }
}

// Typing stops growing the text at kEditorLength characters, and the
// compiler reads kFunctionLineLength of a longer text: what --plot and
// --compile refuse beyond them would be lost.
TEST(CheckFormulaTest, TheLimitsAreTheEditorsAndTheFunctionLines) {
  // The last "1" is dropped; the blanks after the text are the cursor's.
  const std::string typed = TypeAndPlot(std::string(kEditorLength + 1, '1')).functionText;
  EXPECT_EQ(typed.substr(0, kEditorLength + 1), std::string(kEditorLength, '1') + " ");
  // A numeral at the end of the function line compiles; what follows it is
  // never read, or the "x" would fail the text.
  const std::string cut = std::string(kFunctionLineLength, '1') + "x";
  EXPECT_TRUE(CheckFormula(cut).compiles);
  EXPECT_FALSE(CheckFormula(std::string(kFunctionLineLength - 1, '1') + "x").compiles);
}

// The check is a look only: the program's state is as it was.
TEST(CheckFormulaTest, ChangesNothingOfTheProgram) {
  test_support::StartProgram("ega");
  functionText.Assign("x*x+1");
  CompileFunction(functionText.view());
  const EvaluationNode* const head = compiledFunction.head;
  for (const char* text : {"Cos(x)", "x+y", "x$"}) {
    SCOPED_TRACE(text);
    CheckFormula(text);
    EXPECT_EQ(functionText.view(), "x*x+1");
    EXPECT_EQ(compiledFunction.head, head);
    EXPECT_TRUE(compileOk);
    EXPECT_EQ(textPosition, 1);
    EXPECT_EQ(EvaluateFunction(compiledFunction.head, platform::Real(2)).ToDouble(), 5);
  }
}

}  // namespace
}  // namespace kurvo
