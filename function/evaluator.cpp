#include "function/evaluator.h"

#include <cmath>
#include <cstdint>

#include "display/draw.h"
#include "function/whole_power.h"
#include "graph/scale.h"

namespace kurvo {

namespace {

using platform::Real;

// The walk reads each operand cell once as the double of its Real (exact),
// does the node's arithmetic with the Real operations on such doubles
// (platform::RealSum and its kin round exactly as the operators on Real),
// and stores the outcome back into the node's result cell as a Real.
//
// The limits are Reals, as every constant of the function language is:
// 1e12, 28 and -10 are Reals exactly, and the small limit is the Real
// nearest to 10^-12 (the one that the double 1e-12 rounds to).
constexpr double kOperandLimit = 1e12;
const double kSmallLimit = platform::ToRealPrecision(1e-12);
constexpr double kExponentialCeiling = 28;
constexpr double kExponentialFloor = -10;

inline double Operand(const Real* cell, const Real* previousCell, double previous,
                      const Real* xCell, double x) {
  if (cell == previousCell) return previous;
  if (cell == nullptr) return 0.0;
  if (cell == xCell) return x;
  return cell->ToDouble();
}

Real FailureValue() { return Real(2 * static_cast<int>(scale)); }

// "^" with base a and exponent b, both below the operand limit.
bool Power(double a, double b, double* outcome) {
  // |b| < 1e12 fits in 64 bits, so b is whole exactly when it survives the
  // round trip through a whole number.
  const auto whole = static_cast<int64_t>(b);
  if (static_cast<double>(whole) == b) {
    double product;
    const int64_t count = whole < 0 ? -whole : whole;
    if (count == 2) {
      // The loop's two steps: 1 * a, which is a, then a * a; |1| and |a| are
      // both below the limit.
      product = platform::RealProduct(a, a);
    } else {
      const WholePowerOutcome power = RaiseToWholePower(Real::FromDouble(a), count);
      if (power.failed) return false;
      product = power.product.ToDouble();
    }
    if (b >= 0) {
      *outcome = product;
      return true;
    }
    if (!(std::fabs(product) > kSmallLimit)) return false;
    *outcome = platform::RealQuotient(1, product);
    return true;
  }
  if (!(a > kSmallLimit)) return false;  // negative, zero or very small base
  const double t = platform::RealProduct(platform::Ln(Real::FromDouble(a)).ToDouble(), b);
  if (!(std::fabs(t) < kExponentialCeiling)) return false;
  *outcome = platform::Exp(Real::FromDouble(t)).ToDouble();
  return true;
}

}  // namespace

Real EvaluateFunction(const EvaluationNode* head, Real x) {
  SetTextCursor(1, 1);
  Real* const xCell = compiledFunction.xCell;
  if (xCell != nullptr) *xCell = x;
  const double xValue = x.ToDouble();
  const Real* const zeroCell = compiledFunction.zeroCell;
  const Real* const minusOneCell = compiledFunction.minusOneCell;

  // Most operands are the result of the node just before (the list is in
  // postfix order) or x: those values are taken from where they were
  // computed rather than read back from their cells, which hold exactly the
  // same Reals. (Only a zero may differ, in its sign, and no operation here
  // tells the two zeros apart in what it stores.)
  const Real* previousCell = nullptr;
  double previous = 0.0;
  for (const EvaluationNode* node = head; node != nullptr && node->op != ' '; node = node->next) {
    const Real* left = node->left;
    const double b = Operand(node->right, previousCell, previous, xCell, xValue);
    if (!(std::fabs(b) < kOperandLimit)) return FailureValue();
    const char op = node->op;
    double outcome;
    if (op == '+' && left == zeroCell) {
      outcome = b;  // 0 + b is b exactly: the sum that every text starts with
    } else if (op == '*' && left == minusOneCell) {
      outcome = -b;  // -1 * b is -b exactly: the product of every minus sign
    } else {
      const double a = Operand(left, previousCell, previous, xCell, xValue);
      if (!(std::fabs(a) < kOperandLimit)) return FailureValue();
      switch (op) {
        case '+':
          outcome = platform::RealSum(a, b);
          break;
        case '*':
          outcome = platform::RealProduct(a, b);
          break;
        case '/':
          if (!(std::fabs(b) >= kSmallLimit)) return FailureValue();
          outcome = platform::RealQuotient(a, b);
          break;
        case '^':
          if (!Power(a, b, &outcome)) return FailureValue();
          break;
        case 'S':
          outcome = platform::Sin(Real::FromDouble(b)).ToDouble();
          break;
        case 'C':
          outcome = platform::Cos(Real::FromDouble(b)).ToDouble();
          break;
        case 'T': {
          const Real argument = Real::FromDouble(b);
          const double cosine = platform::Cos(argument).ToDouble();
          if (cosine == 0) return FailureValue();
          outcome = platform::RealQuotient(platform::Sin(argument).ToDouble(), cosine);
          break;
        }
        case 'L':
          if (!(b > 0)) return FailureValue();
          outcome = platform::Ln(Real::FromDouble(b)).ToDouble();
          break;
        case 'E':
          if (b > kExponentialCeiling) return FailureValue();
          outcome = b < kExponentialFloor ? 0.0 : platform::Exp(Real::FromDouble(b)).ToDouble();
          break;
        default:
          return FailureValue();  // not a code of the language: never evaluated
      }
    }
    // outcome is already a Real's value: the conversion is exact.
    *node->result = Real::FromDouble(outcome);
    previousCell = node->result;
    previous = outcome;
  }
  return previousCell != nullptr ? *previousCell : FailureValue();
}

}  // namespace kurvo
