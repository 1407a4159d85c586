// The operation of one evaluation node on Real values held as doubles, with
// the guards that come after the operand limit.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/real.h"

namespace kurvo {

// The limits are Reals, as every constant of the function language is:
// 1e12, 28 and -10 are Reals exactly, and the small limit is the Real
// nearest to 10^-12 (the one that the double 1e-12 rounds to).
constexpr double kOperandLimit = 1e12;
inline const double kSmallLimit = platform::ToRealPrecision(1e-12);
constexpr double kExponentialCeiling = 28;
constexpr double kExponentialFloor = -10;

// Every operand of a node must be below the operand limit in magnitude.
inline bool WithinOperandLimit(double value) { return std::fabs(value) < kOperandLimit; }

// The exponent byte of a Real (the low byte of Real::Bits) tells most
// magnitudes apart from the limit at once: 2^39 <= 1e12 < 2^40, so a Real
// whose exponent is below 129 + 39 is within it, one whose exponent is
// above is not, and only the binade of 1e12 needs the full test.
constexpr uint64_t kOperandLimitExponent = 129 + 39;
static_assert(kOperandLimit >= 549755813888.0 && kOperandLimit < 1099511627776.0);

// The outcome of op on A and B (the doubles of Reals, both within the
// operand limit; A is 0 for a function), rounded to Real exactly as the Real
// operations round. False when the node's own guard trips, or op is not a
// code of the language.
bool ApplyOperation(char op, double a, double b, double* outcome);

// "^" alone, the same way.
bool RaiseToPower(double a, double b, double* outcome);

// "^" with a whole exponent of magnitude count: the product loop, then its
// inverse when the exponent is negative.
bool RaiseToWholeNumber(double a, int64_t count, bool negativeExponent, double* outcome);

}  // namespace kurvo
