#include "function/evaluation_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "display/draw.h"
#include "editor/function_text.h"
#include "function/compiler.h"
#include "function/evaluator.h"
#include "function/testing/function_language_test.h"
#include "function/testing/reference_walk.h"
#include "graph/scale.h"
#include "platform/machine.h"

namespace kurvo {
namespace {

using platform::Real;

bool SameBits(Real a, Real b) { return std::memcmp(a.bytes(), b.bytes(), 6) == 0; }

using testing::Describe;
using testing::ReferenceWalk;

// Texts of the language, most of them well formed: numerals of every shape,
// x, the operators, minus signs where the language allows them, groups,
// function names in mixed case, blanks.
class TextMaker {
 public:
  explicit TextMaker(uint32_t seed) : random_(seed) {}

  std::string Make() {
    depth_ = 0;
    std::string text = Expression(true);
    if (Chance(10)) {  // an occasional stray character: most of these fail
      const std::string stray = "+-*/^()x.5 ";
      text.insert(Pick(text.size() + 1), 1, stray[Pick(stray.size())]);
    }
    if (text.size() > 255) text.resize(255);
    return text;
  }

 private:
  std::size_t Pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }
  bool Chance(int percent) { return static_cast<int>(Pick(100)) < percent; }
  std::string Blank() { return Chance(15) ? " " : ""; }

  std::string Expression(bool minusAllowed) {
    std::string text = (minusAllowed && Chance(20)) ? "-" + Blank() : "";
    text += Term();
    const std::size_t terms = Pick(depth_ > 1 ? 2 : 3);
    for (std::size_t i = 0; i < terms; ++i)
      text += Blank() + (Chance(50) ? "+" : "-") + Blank() + Term();
    return text;
  }

  std::string Term() {
    std::string text = Factor();
    const std::size_t factors = Pick(depth_ > 1 ? 2 : 3);
    for (std::size_t i = 0; i < factors; ++i)
      text += Blank() + (Chance(60) ? "*" : "/") + Blank() + Factor();
    return text;
  }

  std::string Factor() {
    std::string text = Primary();
    if (Chance(25)) text += Blank() + "^" + Blank() + Exponent();
    return text;
  }

  std::string Exponent() {
    static const char* const kExponents[] = {"2", "2",    "3",    "0",    "1",   "17", "0.5",
                                             "x", "(-1)", "(-2)", "(-3)", "1.5", "40", "(0-2)"};
    if (Chance(20)) return Primary();
    return kExponents[Pick(std::size(kExponents))];
  }

  std::string Primary() {
    ++depth_;
    std::string text;
    const std::size_t kind = depth_ > 3 ? Pick(3) : Pick(6);
    if (kind == 0) {
      text = Numeral();
    } else if (kind == 1 || kind == 2) {
      text = Chance(50) ? "x" : "X";
    } else if (kind == 3 || kind == 4) {
      text = "(" + Blank() + Expression(true) + Blank() + ")";
    } else {
      static const char* const kNames[] = {"Sin", "COS", "tan", "Ln", "exp", "sIN", "Exp", "ln"};
      text = std::string(kNames[Pick(std::size(kNames))]) + Blank() + Primary();
    }
    --depth_;
    return text;
  }

  std::string Numeral() {
    static const char* const kNumerals[] = {"2",
                                            "0",
                                            "1",
                                            "10",
                                            ".5",
                                            "5.",
                                            ".",
                                            "3.5",
                                            "7",
                                            "0.1",
                                            "4",
                                            "1000000",
                                            "28",
                                            "0.0000000000001",
                                            "10000000000000",
                                            "999999",
                                            "0.5",
                                            "3.14159265358979",
                                            "1.0000001",
                                            "1000000000000000000000000000000000000000000"};
    return kNumerals[Pick(std::size(kNumerals))];
  }

  std::mt19937 random_;
  int depth_ = 0;
};

using EvaluationPlanTest = FunctionLanguageTest;

// Values of x that reach every guard: the limits and just either side of
// them, zeros, tiny and huge magnitudes, and ordinary values.
std::vector<double> TestXs(std::mt19937& random) {
  std::vector<double> xs = {0,     1,        -1,     2,       -3,    0.5,       1e12,
                            -1e12, 1e12 - 1, 1e6,    1e6 - 1, 27.63, 27.7,      28,
                            28.5,  -10,      -10.5,  40,      40.5,  1.5707963, 3.141592653589793,
                            1e-12, 1e-13,    -2e-12, 1e-30,   1e30,  0.999,     1.001};
  std::uniform_real_distribution<double> ordinary(-30, 30);
  std::uniform_real_distribution<double> exponent(-40, 15);
  for (int i = 0; i < 12; ++i) xs.push_back(ordinary(random));
  for (int i = 0; i < 8; ++i) {
    const double magnitude = std::pow(10.0, exponent(random));
    xs.push_back(i % 2 == 0 ? magnitude : -magnitude);
  }
  std::shuffle(xs.begin(), xs.end(), random);
  return xs;
}

// Evaluates text at every x (each twice, so that the second one finds the
// plan ready) with the evaluator and with the reference walk side by side.
// False when the text does not compile.
bool ExpectSameAsTheDesignsWalk(const std::string& text, const std::vector<double>& xs) {
  CompileFunction(text);
  if (!compileOk) return false;
  ReferenceWalk reference(compiledFunction);
  for (double xValue : xs) {
    const Real x = Real::FromDouble(xValue);
    for (int pass = 0; pass < 2; ++pass) {
      const std::string context = "'" + text + "' at x = " + Describe(x);
      const Real value = EvaluateFunction(compiledFunction.head, x);
      Real expected;
      reference.Evaluate(x, scale, &expected);
      EXPECT_TRUE(SameBits(value, expected)) << context << ": " << Describe(value)
                                             << ", the design's walk gives " << Describe(expected);
      for (const std::string& difference : reference.CellDifferences(compiledFunction)) {
        ADD_FAILURE() << context << ": " << difference;
      }
      if (::testing::Test::HasFailure()) return true;
    }
  }
  return true;
}

TEST_F(EvaluationPlanTest, RandomTextsMatchTheDesignsWalkBitForBit) {
  std::mt19937 random(20240601);
  TextMaker maker(7);
  int compiled = 0;
  for (int i = 0; i < 3000 && !HasFailure(); ++i) {
    const std::string text = maker.Make();
    if (ExpectSameAsTheDesignsWalk(text, TestXs(random))) ++compiled;
  }
  // Most texts are well formed; the point is to run many of them.
  EXPECT_GT(compiled, 2000) << compiled;
}

// The shapes that the planner folds or treats on their own, each next to
// the guard that it must keep.
TEST_F(EvaluationPlanTest, FoldedShapesKeepEveryGuard) {
  const char* const texts[] = {
      "x",
      "5",
      "-x",
      "-5",
      "x-2-3",
      "2-x",
      "x*1",
      "1*x",
      "x+0",
      "x*(-1)",
      "-x^2",
      "(-x)^2",
      "x^1",
      "x^2",
      "x^3",
      "x^0",
      "x^(-1)",
      "x^(-2)",
      "x^17",
      "x^40",
      "x^0.5",
      "2^x",
      "x^x",
      "0^x",
      "x/2",
      "x/0.5",
      "x/3",
      "x/0",
      "x/0.0000000000001",
      "1/x",
      "2*3+x",
      "x+2*3",
      "2*3",
      "1/0+x",
      "10000000000000*x",
      "x*10000000000000",
      "Exp(x)",
      "Exp(x)+Exp(x)",
      "Ln(x)",
      "Tan(x)",
      "Sin(x)*Cos(x)",
      "(x/2)+Sin(x)",
      "3.5*x-1",
      "Exp(28)+x",
      "Exp(27.7)*0+x",
      "x*0",
      "0*x+1",
      "x^2^2",
      "(x+1)^2",
      "Sin(x)^2+Cos(x)^2",
      "Ln(Exp(x))",
      "x*x*x*x*x*x*x",
  };
  std::mt19937 random(1);
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(ExpectSameAsTheDesignsWalk(text, TestXs(random)));
  }
}

// Rounding differences show only when a result lies within a double's last
// place of a point halfway between two Reals, about one x in 8192: these
// take enough x of full precision to meet such points.
TEST_F(EvaluationPlanTest, ArithmeticWithConstantsRoundsAsTheNodesSay) {
  // (A divisor with few significant bits, such as 7, keeps every quotient
  // far from such points.)
  const char* const texts[] = {
      "x/3.14159265358979", "x/1.0000001", "x/4", "x*0.1", "x+0.1", "0.1-x", "x^3", "x/x^2"};
  std::mt19937 random(3);
  std::uniform_real_distribution<double> mantissa(1, 2);
  std::uniform_int_distribution<int> exponent(-30, 30);
  std::vector<double> xs;
  for (int i = 0; i < 40000; ++i) xs.push_back(std::ldexp(mantissa(random), exponent(random)));
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(ExpectSameAsTheDesignsWalk(text, xs));
  }
}

TEST_F(EvaluationPlanTest, ScaleChangesTheFailureValueOfAReadyPlan) {
  CompileFunction("1/x");
  ASSERT_TRUE(compileOk);
  EXPECT_EQ(EvaluateFunction(compiledFunction.head, Real(4)).ToDouble(), 0.25);
  for (int16_t value : {1, 100, 10000}) {
    scale = value;
    EXPECT_EQ(EvaluateFunction(compiledFunction.head, Real()).ToDouble(), 2.0 * value);
  }
}

// A constant node's cell takes its value from the first evaluation that
// gets past it, exactly as in the design's walk, also when the first ones
// fail before it.
TEST_F(EvaluationPlanTest, ConstantCellsFollowTheWalkFromTheFirstEvaluation) {
  CompileFunction("x+2*3");
  ASSERT_TRUE(compileOk);
  const EvaluationNode* product = compiledFunction.head->next;
  ASSERT_EQ(product->op, '*');
  EXPECT_EQ(EvaluateFunction(compiledFunction.head, Real::FromDouble(1e12)).ToDouble(), 20.0);
  EXPECT_TRUE(product->result->IsZero());  // not reached
  EXPECT_EQ(EvaluateFunction(compiledFunction.head, Real(1)).ToDouble(), 7.0);
  EXPECT_EQ(product->result->ToDouble(), 6.0);
  EXPECT_EQ(EvaluateFunction(compiledFunction.head, Real(2)).ToDouble(), 8.0);
  EXPECT_EQ(product->result->ToDouble(), 6.0);
}

TEST_F(EvaluationPlanTest, EveryCompileReplacesThePlan) {
  // The second list may reuse the heap blocks of the first, at the same
  // addresses: it must still be evaluated as itself.
  CompileFunction("x^2");
  ASSERT_TRUE(compileOk);
  EXPECT_EQ(EvaluateFunction(compiledFunction.head, Real(3)).ToDouble(), 9.0);
  CompileFunction("x^3");
  ASSERT_TRUE(compileOk);
  EXPECT_EQ(EvaluateFunction(compiledFunction.head, Real(3)).ToDouble(), 27.0);
  CompileFunction("x+");
  ASSERT_FALSE(compileOk);
  EXPECT_FALSE(evaluationPlan.usable);
  CompileFunction("x-1");
  ASSERT_TRUE(compileOk);
  EXPECT_EQ(EvaluateFunction(compiledFunction.head, Real(3)).ToDouble(), 2.0);
  ResetCompilerState();
  EXPECT_EQ(evaluationPlan.head, nullptr);
}

TEST_F(EvaluationPlanTest, FoldsTheZeroInFrontAndMinusSigns) {
  // 3.5*x-1: the product, the constant -1 * 1 (no step), and the sum, which
  // also writes the cell of the 0 + in front.
  CompileFunction("3.5*x-1");
  ASSERT_TRUE(compileOk);
  ASSERT_EQ(evaluationPlan.stepCount, 2);
  EXPECT_EQ(evaluationPlan.steps[0].kind, StepKind::kProduct);
  EXPECT_EQ(evaluationPlan.steps[1].kind, StepKind::kSum);
  EXPECT_NE(evaluationPlan.steps[1].alsoCell, &evaluationPlan.spareCell);
  CompileFunction("x^2");
  ASSERT_EQ(evaluationPlan.stepCount, 1);
  EXPECT_EQ(evaluationPlan.steps[0].kind, StepKind::kSquare);
  CompileFunction("x/2");
  ASSERT_EQ(evaluationPlan.stepCount, 1);
  EXPECT_EQ(evaluationPlan.steps[0].kind, StepKind::kProduct);  // by 0.5, exactly the same
}

}  // namespace
}  // namespace kurvo
