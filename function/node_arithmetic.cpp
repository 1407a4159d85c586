#include "function/node_arithmetic.h"

#include <cstdint>

#include "function/whole_power.h"

namespace kurvo {

using platform::Real;

namespace {

// Up to this many steps the loop runs as the rule says; beyond, the
// shortcuts of RaiseToWholePower give the same product.
constexpr int64_t kStepwiseCount = 16;

}  // namespace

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

}  // namespace kurvo
