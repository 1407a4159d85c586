#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "editor/function_text.h"
#include "function/compiler.h"
#include "function/scale.h"
#include "platform/machine.h"
#include "shell/program_entry.h"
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

}  // namespace
}  // namespace kurvo
