#include "function/evaluator.h"

#include <cmath>
#include <cstdint>

#include "display/draw.h"
#include "function/scale.h"
#include "function/whole_power.h"

namespace kurvo {

namespace {

using platform::Real;

// The limits are Reals, as every constant of the function language is:
// 1e12, 28 and -10 are Reals exactly, and the small limit is the Real
// nearest to 10^-12 (the one that the double 1e-12 rounds to).
constexpr double kOperandLimit = 1e12;
const double kSmallLimit = platform::ToRealPrecision(1e-12);
constexpr double kExponentialCeiling = 28;
constexpr double kExponentialFloor = -10;

// Every operand of a node must be below the operand limit in magnitude.
bool WithinOperandLimit(double value) { return std::fabs(value) < kOperandLimit; }

// Up to this many steps the loop runs as the rule says; beyond, the
// shortcuts of RaiseToWholePower give the same product.
constexpr int64_t kStepwiseCount = 16;

// "^" with a whole exponent of magnitude count: the product loop, then its
// inverse when the exponent is negative.
bool RaiseToWholeNumber(double a, int64_t count, bool negativeExponent, double* outcome) {
  double product = 1;
  if (count <= kStepwiseCount) {
    for (int64_t i = 0; i < count; ++i) {
      if (!(std::fabs(product) < kOperandLimit)) return false;
      product = platform::RealProduct(product, a);
    }
  } else {
    const WholePowerOutcome power = RaiseToWholePower(Real::FromExactDouble(a), count);
    if (power.failed) return false;
    product = power.product.ToDouble();
  }
  if (!negativeExponent) {
    *outcome = product;
    return true;
  }
  if (!(std::fabs(product) > kSmallLimit)) return false;
  *outcome = platform::RealQuotient(1, product);
  return true;
}

// "^" on A and B, as ApplyOperation does it.
bool RaiseToPower(double a, double b, double* outcome) {
  // |b| < 1e12 fits in 64 bits, so b is whole exactly when it survives the
  // round trip through a whole number.
  const auto whole = static_cast<int64_t>(b);
  if (static_cast<double>(whole) == b) {
    return RaiseToWholeNumber(a, whole < 0 ? -whole : whole, whole < 0, outcome);
  }
  if (!(a > kSmallLimit)) return false;  // negative, zero or very small base
  const double t = platform::RealProduct(platform::RealLn(a), b);
  if (!(std::fabs(t) < kExponentialCeiling)) return false;
  *outcome = platform::RealExp(t);
  return true;
}

// The outcome of op on A and B (the doubles of Reals, both within the
// operand limit; A is 0 for a function), rounded to Real exactly as the Real
// operations round. False when the node's own guard trips, or op is not a
// code of the language.
bool ApplyOperation(char op, double a, double b, double* outcome) {
  switch (op) {
    case '+':
      *outcome = platform::RealSum(a, b);
      return true;
    case '*':
      *outcome = platform::RealProduct(a, b);
      return true;
    case '/':
      if (!(std::fabs(b) >= kSmallLimit)) return false;
      *outcome = platform::RealQuotient(a, b);
      return true;
    case '^':
      return RaiseToPower(a, b, outcome);
    case 'S':
      *outcome = platform::RealSin(b);
      return true;
    case 'C':
      *outcome = platform::RealCos(b);
      return true;
    case 'T': {
      const double cosine = platform::RealCos(b);
      if (cosine == 0) return false;
      *outcome = platform::RealQuotient(platform::RealSin(b), cosine);
      return true;
    }
    case 'L':
      if (!(b > 0)) return false;
      *outcome = platform::RealLn(b);
      return true;
    case 'E':
      if (b > kExponentialCeiling) return false;
      *outcome = b < kExponentialFloor ? 0.0 : platform::RealExp(b);
      return true;
    default:
      return false;  // not a code of the language: never in a compiled list
  }
}

Real FailureValue() { return Real(2 * static_cast<int>(scale)); }

}  // namespace

// Node by node from head to the end node, reading and writing the cells:
// each operand is read as the double of its Real (exact), the node's
// operation is done on such doubles with the Real rounding, and the outcome
// goes back into the node's result cell. The first guard that trips ends
// the walk with the failure value; the cells keep what the nodes before it
// wrote.
Real EvaluateFunction(const EvaluationNode* head, Real x) {
  SetTextCursor(1, 1);
  if (compiledFunction.xCell != nullptr) *compiledFunction.xCell = x;
  const Real* last = nullptr;
  for (const EvaluationNode* node = head; node != nullptr && node->op != ' '; node = node->next) {
    const double a = node->left != nullptr ? node->left->ToDouble() : 0.0;
    const double b = node->right != nullptr ? node->right->ToDouble() : 0.0;
    double outcome;
    if (!WithinOperandLimit(a) || !WithinOperandLimit(b) ||
        !ApplyOperation(node->op, a, b, &outcome)) {
      return FailureValue();
    }
    *node->result = Real::FromExactDouble(outcome);
    last = node->result;
  }
  if (last == nullptr) return FailureValue();
  return *last;
}

}  // namespace kurvo
