#include "function/evaluator.h"

#include <cmath>
#include <cstdint>

#include "display/draw.h"
#include "function/whole_power.h"
#include "graph/scale.h"

namespace kurvo {

namespace {

using platform::Real;

// The limits are Reals, as every constant of the function language is.
// 1e12 is exact; 1e-12 is the Real nearest to 10^-12 (the double 1e-12
// rounds to the same Real).
const Real kOperandLimit = Real::FromDouble(1e12);
const Real kSmallLimit = Real::FromDouble(1e-12);
const Real kExponentialCeiling = Real(28);
const Real kExponentialFloor = Real(-10);
const Real kOne = Real(1);

// A Real's magnitude as a whole number that orders like the magnitude:
// the exponent byte above the 39 fraction bits. Every magnitude test of the
// walk is one comparison of these, with no conversion.
inline uint64_t MagnitudeKey(const Real& value) {
  const uint8_t* b = value.bytes();
  return uint64_t{b[0]} << 39 | uint64_t{b[5] & 0x7Fu} << 32 | uint64_t{b[4]} << 24 |
         uint64_t{b[3]} << 16 | uint64_t{b[2]} << 8 | uint64_t{b[1]};
}

const uint64_t kOperandLimitKey = MagnitudeKey(kOperandLimit);
const uint64_t kSmallLimitKey = MagnitudeKey(kSmallLimit);

const Real kNoCell;  // what a missing operand reads: 0

Real FailureValue() { return Real(2 * static_cast<int>(scale)); }

// A whole exponent below 1e12 in magnitude, as its repetition count; false
// when the exponent has a fraction.
inline bool WholeCount(const Real& exponent, int64_t* count) {
  const double value = exponent.ToDouble();
  if (std::trunc(value) != value) return false;
  *count = static_cast<int64_t>(std::fabs(value));
  return true;
}

// "^" with base a and exponent b, both below the operand limit.
inline bool Power(const Real& a, const Real& b, Real* outcome) {
  int64_t count = 0;
  if (WholeCount(b, &count)) {
    Real product;
    if (count == 2) {
      // The loop's two steps, 1 * a (which is a) and a * a, with |1| and |a|
      // both below the limit.
      product = a * a;
    } else {
      const WholePowerOutcome power = RaiseToWholePower(a, count);
      if (power.failed) return false;
      product = power.product;
    }
    if (!b.IsNegative()) {
      *outcome = product;
      return true;
    }
    if (MagnitudeKey(product) <= kSmallLimitKey) return false;
    *outcome = kOne / product;
    return true;
  }
  if (a <= kSmallLimit) return false;  // negative, zero or very small base
  const Real t = platform::Ln(a) * b;
  if (MagnitudeKey(t) >= MagnitudeKey(kExponentialCeiling)) return false;
  *outcome = platform::Exp(t);
  return true;
}

}  // namespace

Real EvaluateFunction(const EvaluationNode* head, Real x) {
  SetTextCursor(1, 1);
  if (compiledFunction.xCell != nullptr) *compiledFunction.xCell = x;

  const Real* last = nullptr;
  for (const EvaluationNode* node = head; node != nullptr && node->op != ' '; node = node->next) {
    const Real& a = node->left != nullptr ? *node->left : kNoCell;
    const Real& b = node->right != nullptr ? *node->right : kNoCell;
    if (MagnitudeKey(a) >= kOperandLimitKey || MagnitudeKey(b) >= kOperandLimitKey) {
      return FailureValue();
    }
    Real outcome;
    switch (node->op) {
      case '+':
        outcome = a + b;
        break;
      case '*':
        outcome = a * b;
        break;
      case '/':
        if (MagnitudeKey(b) < kSmallLimitKey) return FailureValue();
        outcome = a / b;
        break;
      case '^':
        if (!Power(a, b, &outcome)) return FailureValue();
        break;
      case 'S':
        outcome = platform::Sin(b);
        break;
      case 'C':
        outcome = platform::Cos(b);
        break;
      case 'T': {
        const Real cosine = platform::Cos(b);
        if (cosine.IsZero()) return FailureValue();
        outcome = platform::Sin(b) / cosine;
        break;
      }
      case 'L':
        if (b.IsZero() || b.IsNegative()) return FailureValue();
        outcome = platform::Ln(b);
        break;
      case 'E':
        if (b > kExponentialCeiling) return FailureValue();
        outcome = b < kExponentialFloor ? Real() : platform::Exp(b);
        break;
      default:
        return FailureValue();  // not a code of the language: never evaluated
    }
    *node->result = outcome;
    last = node->result;
  }
  return last != nullptr ? *last : FailureValue();
}

}  // namespace kurvo
