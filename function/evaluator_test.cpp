#include "function/evaluator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "display/draw.h"
#include "editor/function_text.h"
#include "function/compiler.h"
#include "function/testing/function_language_test.h"
#include "graph/scale.h"
#include "platform/machine.h"

namespace kurvo {
namespace {

using platform::Real;

class EvaluatorTest : public FunctionLanguageTest {
 protected:
  static double Evaluate(const std::string& text, double x) {
    CompileFunction(text);
    EXPECT_TRUE(compileOk) << text;
    return EvaluateFunction(compiledFunction.head, Real::FromDouble(x)).ToDouble();
  }
};

// The same operation done in Real arithmetic, to compare bit for bit.
double R(double value) { return Real::FromDouble(value).ToDouble(); }

struct EvaluationCase {
  const char* text;
  double x;
  double expected;
  double tolerance;  // relative; 0: the exact Real
};

constexpr double kFails = 20;  // 2 x Scale at Scale 10

const EvaluationCase kCases[] = {
    {"(x/2) + Sin(x)", 2, 1.9092974268256817, 1e-11},
    {"(x/2) + Sin(x)", 1e12, kFails, 0},
    {"1/x", 0, kFails, 0},
    {"1/x", 0.001, 1000, 1e-11},
    {"1/x", -4, -0.25, 0},
    // The small limit is the Real nearest to 10^-12: a divisor of just that
    // magnitude passes, one below it fails.
    {"x/x", 1e-12, 1, 0},
    {"x/x", 0.999999e-12, kFails, 0},
    {"1/x", 2e-12, 5e11, 1e-11},
    {"Ln(x)", 1, 0, 0},
    {"Ln(x)", 0, kFails, 0},
    {"Ln(x)", -1, kFails, 0},
    {"Exp(x)", -10, 4.539992976248485e-05, 1e-11},
    {"Exp(x)", -10.5, 0, 0},
    {"Exp(x)", 27, 532048240601.79865, 1e-11},
    {"Exp(x)", 27.6, 969455101915.2316, 1e-11},
    {"Exp(x)", 27.7, kFails, 0},
    {"Exp(x)", 28, kFails, 0},
    {"Exp(x)", 28.5, kFails, 0},
    {"x^2", -3, 9, 0},
    {"x^3", -2, -8, 0},
    {"x^0", 0, 1, 0},
    {"0^0", 5, 1, 0},
    {"x^(-1)", 0, kFails, 0},
    {"x^(-1)", 4, 0.25, 0},
    {"x^(-2)", -2, 0.25, 0},
    {"x^0.5", 4, 2, 1e-11},
    {"x^0.5", 0, kFails, 0},
    {"x^0.5", -4, kFails, 0},
    {"2^x", 39, 549755813888, 0},
    {"2^x", 40, kFails, 0},
    {"2^x", 41, kFails, 0},
    {"2^x", 3.5, 11.313708498984761, 1e-11},
    {"2^x", 40.5, kFails, 0},
    {"2^x", -39, 1.8189894035458565e-12, 0},
    {"2^x", -40, 9.094947017729282e-13, 0},  // the 40th step starts from 2^39
    {"2^x", -41, kFails, 0},                 // the 41st would start from 2^40
    {"0.5^x", 2000, 0, 0},
    {"0.5^x", -39, 549755813888, 0},
    {"0.5^x", -40, kFails, 0},  // 2^-40 is not above 10^-12
    {"(-1)^x", 40001, -1, 0},
    {"(-1)^x", 40000, 1, 0},
    {"(-2)^x", 3, -8, 0},
    {"x^39", 2, 549755813888, 0},
    {"x^40", 2, kFails, 0},
    {"x^999999999999", 1, 1, 0},
    {"x^999999999999", -1, -1, 0},
    {"x^999999999999", 0, 0, 0},
    {"x^999999999999", 0.999, 0, 0},
    {"x^999999999999", 1.001, kFails, 0},
    {"Tan(x)", 0, 0, 0},
    {"Tan(x)", 1, 1.5574077246549023, 1e-11},
    {"Sin(x)", 1e12 - 1, std::sin(1e12 - 1), 1e-9},
    {"Cos(x)", 0, 1, 0},
    {"x*x", 1e6, kFails, 0},
    {"x*x", 1e6 - 1, 999998000001, 0},
    {"5", 1e12, 5, 0},
    {"5", -1e30, 5, 0},
    {"x", 1e12, kFails, 0},
    {"x", -1e12, kFails, 0},
    {"x*0", 1e12, kFails, 0},
    {"10000000000000", 0, kFails, 0},
    {"1"
     "000000000000000000000000000000000000000000",
     0, kFails, 0},  // beyond Real
    // Ranks and associativity.
    {"2^3^2", 0, 64, 0},
    {"2^3*2", 0, 16, 0},
    {"2*3^2", 0, 18, 0},
    {"8/4/2", 0, 1, 0},
    {"-x^2", 3, -9, 0},
    {"(-x)^2", 3, 9, 0},
    {"x-2-3", 10, 5, 0},
    {"3.5*x-1", 2, 6, 0},
};

TEST_F(EvaluatorTest, EdgeCasesAtScaleTen) {
  for (const EvaluationCase& c : kCases) {
    SCOPED_TRACE(std::string(c.text) + " at x = " + std::to_string(c.x));
    CompileFunction(c.text);
    ASSERT_TRUE(compileOk);
    const double value = EvaluateFunction(compiledFunction.head, Real::FromDouble(c.x)).ToDouble();
    if (c.tolerance == 0) {
      EXPECT_EQ(value, R(c.expected));
    } else {
      EXPECT_NEAR(value, c.expected, std::fabs(c.expected) * c.tolerance);
    }
  }
}

TEST_F(EvaluatorTest, ResultsAreTheRealArithmeticOfEachNode) {
  // 3.5*x-1 at x = 0.1: (3.5 * x) + (-1 * 1), each rounded to Real.
  const Real x = Real::FromDouble(0.1);
  const Real expected = Real() + (Real::FromDouble(3.5) * x + Real(-1) * Real(1));
  CompileFunction("3.5*x-1");
  EXPECT_EQ(EvaluateFunction(compiledFunction.head, x).ToDouble(), expected.ToDouble());
  // The power loop multiplies step by step: ((1 * x) * x) * x.
  const Real y = Real::FromDouble(1.1);
  CompileFunction("x^3");
  EXPECT_EQ(EvaluateFunction(compiledFunction.head, y).ToDouble(),
            (Real(1) * y * y * y).ToDouble());
}

TEST_F(EvaluatorTest, FailureValueIsTwiceTheScale) {
  const struct {
    int16_t scale;
    double fails;
  } scales[] = {{1, 2}, {10, 20}, {100, 200}, {1000, 2000}, {10000, 20000}};
  for (const auto& s : scales) {
    scale = s.scale;
    EXPECT_EQ(Evaluate("1/x", 0), s.fails);
    EXPECT_EQ(Evaluate("Ln(x)", -1), s.fails);
    EXPECT_EQ(Evaluate("1/x", 4), 0.25);
  }
}

TEST_F(EvaluatorTest, XCellTakesEveryXAndResultCellsTheirValues) {
  CompileFunction("(x/2) + Sin(x)");
  ASSERT_TRUE(compileOk);
  EvaluateFunction(compiledFunction.head, Real(2));
  EXPECT_EQ(compiledFunction.xCell->ToDouble(), 2.0);
  const EvaluationNode* node = compiledFunction.head;
  EXPECT_EQ(node->result->ToDouble(), 1.0);
  EXPECT_EQ(node->next->result->ToDouble(), 1.0);
  EXPECT_EQ(node->next->next->result->ToDouble(), R(std::sin(2.0)));
  // A failing evaluation stops at the failing node; the next one recomputes.
  EXPECT_EQ(EvaluateFunction(compiledFunction.head, Real::FromDouble(1e12)).ToDouble(), 20.0);
  EXPECT_EQ(compiledFunction.xCell->ToDouble(), 1e12);
  EXPECT_EQ(node->result->ToDouble(), 1.0);
  EXPECT_NEAR(EvaluateFunction(compiledFunction.head, Real(2)).ToDouble(), 1.9092974268, 1e-9);
}

TEST_F(EvaluatorTest, ExponentialNodeItselfTakesArgumentsUpTo28) {
  // e^28 is over the operand limit: the "E" node computes it, and the final
  // "+" that reads it fails. Above 28 the "E" node fails and writes nothing.
  CompileFunction("Exp(x)");
  ASSERT_TRUE(compileOk);
  const Real* exponential = compiledFunction.head->result;
  EXPECT_EQ(EvaluateFunction(compiledFunction.head, Real(28)).ToDouble(), kFails);
  EXPECT_EQ(exponential->ToDouble(), R(std::exp(28.0)));
  EXPECT_EQ(EvaluateFunction(compiledFunction.head, Real::FromDouble(28.5)).ToDouble(), kFails);
  EXPECT_EQ(exponential->ToDouble(), R(std::exp(28.0)));
}

TEST_F(EvaluatorTest, TextCursorGoesHomeOnEveryEvaluation) {
  CompileFunction("1/x");
  for (double x : {1.0, 0.0}) {
    SetTextCursor(12, 7);
    EvaluateFunction(compiledFunction.head, Real::FromDouble(x));
    EXPECT_EQ(textCursor.column, 1);
    EXPECT_EQ(textCursor.row, 1);
  }
}

TEST_F(EvaluatorTest, TangentNearAQuarterTurnIsLargeButFinite) {
  const double value = Evaluate("Tan(x)", 1.5707963);
  EXPECT_GT(std::fabs(value), 1e7);
  EXPECT_NE(value, kFails);
}

TEST_F(EvaluatorTest, TextOf255Characters) {
  std::string text = "x";
  while (text.size() < 253) text += "+x";
  text += "-1";
  ASSERT_EQ(text.size(), 255u);
  EXPECT_EQ(Evaluate(text, 2), 253.0);
  EXPECT_EQ(Evaluate(text, 1e12), kFails);
}

}  // namespace
}  // namespace kurvo
