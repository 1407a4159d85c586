#include "function/evaluator.h"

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
#include "function/scale.h"
#include "function/testing/reference_walk.h"
#include "platform/machine.h"
#include "shell/testing/program_test.h"

namespace kurvo {
namespace {

using platform::Real;

class EvaluatorTest : public test_support::ProgramTest {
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

bool SameBits(Real a, Real b) { return std::memcmp(a.bytes(), b.bytes(), 6) == 0; }

using test_support::Describe;
using test_support::ReferenceWalk;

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

// Evaluates text at every x (each twice: the second evaluation starts from
// the cells the first one left) with the evaluator and with the reference
// walk side by side. False when the text does not compile.
bool ExpectSameAsTheStepwiseWalk(const std::string& text, const std::vector<double>& xs) {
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
                                             << ", the stepwise walk gives " << Describe(expected);
      for (const std::string& difference : reference.CellDifferences(compiledFunction)) {
        ADD_FAILURE() << context << ": " << difference;
      }
      if (::testing::Test::HasFailure()) return true;
    }
  }
  return true;
}

TEST_F(EvaluatorTest, RandomTextsMatchTheStepwiseWalkBitForBit) {
  std::mt19937 random(20240601);
  TextMaker maker(7);
  int compiled = 0;
  for (int i = 0; i < 3000 && !HasFailure(); ++i) {
    const std::string text = maker.Make();
    if (ExpectSameAsTheStepwiseWalk(text, TestXs(random))) ++compiled;
  }
  // Most texts are well formed; the point is to run many of them.
  EXPECT_GT(compiled, 2000) << compiled;
}

// Shapes of every kind of node next to the guards they meet: constants,
// minus signs, the 0 + in front, products by 1 and -1, whole, negative and
// broken exponents, divisors at the small limit, outcomes over the operand
// limit.
TEST_F(EvaluatorTest, ShapesNextToEveryGuardMatchTheStepwiseWalk) {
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
    ASSERT_TRUE(ExpectSameAsTheStepwiseWalk(text, TestXs(random)));
  }
}

// Rounding differences show only when a result lies within a double's last
// place of a point halfway between two Reals, about one x in 8192: these
// take enough x of full precision to meet such points.
TEST_F(EvaluatorTest, ArithmeticWithConstantsRoundsAsTheNodesSay) {
  // (A divisor with few significant bits, such as 7, keeps every quotient
  // far from such points.)
  const char* const texts[] = {
      "x/3.14159265358979", "x/1.0000001", "x/4", "x*0.1", "x+0.1", "0.1-x", "x^3", "x/x^2"};
  std::mt19937 random(3);
  std::uniform_real_distribution<double> mantissa(1, 2);
  std::uniform_int_distribution<int> exponent(-30, 30);
  std::vector<double> xs;
  xs.reserve(40000);
  for (int i = 0; i < 40000; ++i) xs.push_back(std::ldexp(mantissa(random), exponent(random)));
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(ExpectSameAsTheStepwiseWalk(text, xs));
  }
}

TEST_F(EvaluatorTest, ScaleChangesTheFailureValueOfACompiledList) {
  CompileFunction("1/x");
  ASSERT_TRUE(compileOk);
  EXPECT_EQ(EvaluateFunction(compiledFunction.head, Real(4)).ToDouble(), 0.25);
  for (const int16_t value : {int16_t{1}, int16_t{100}, int16_t{10000}}) {
    scale = value;
    EXPECT_EQ(EvaluateFunction(compiledFunction.head, Real()).ToDouble(), 2.0 * value);
  }
}

// A constant node's cell takes its value from the first evaluation that
// gets past it, also when the first ones fail before it.
TEST_F(EvaluatorTest, ConstantCellsFollowTheWalk) {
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

TEST_F(EvaluatorTest, EveryCompileIsEvaluatedAsItself) {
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
  CompileFunction("x-1");
  ASSERT_TRUE(compileOk);
  EXPECT_EQ(EvaluateFunction(compiledFunction.head, Real(3)).ToDouble(), 2.0);
}

}  // namespace
}  // namespace kurvo
