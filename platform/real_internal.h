// The internals of Real (real.h): how its inline operations round a double
// result to Real and pack it into six bytes. Only real.h and real.cpp use
// them.
//
// Each inline operation of Real widens its operands to double (exact: a
// Real's 40 significant bits and exponent range fit in a double), computes
// in double and rounds the double back with integer operations on its bit
// pattern. The double result is itself rounded once, so it can sit
// exactly on a halfway point between two Reals when the exact result does
// not; that shows as a fixed pattern in the 13 bits that Real lacks, and only
// then (one result in 8192) an out-of-line step recovers the exact error of
// the operation and settles the tie (see real.cpp).
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace platform::real_internal {

// A double has 52 fraction bits, a Real 39: the 13 low bits are dropped.
constexpr int kDroppedBits = 13;
constexpr uint64_t kDroppedMask = (uint64_t{1} << kDroppedBits) - 1;
// The dropped bits of a double that lies exactly halfway between two Reals.
constexpr uint64_t kHalfway = uint64_t{1} << (kDroppedBits - 1);
constexpr uint64_t kFractionMask = (uint64_t{1} << 39) - 1;
constexpr uint64_t kDoubleSign = uint64_t{1} << 63;
// Double exponent bias (1023) minus Real exponent bias (129).
constexpr int64_t kExponentOffset = 1023 - 129;

// Out of line: the exact error of a sum, product or quotient decides which
// way a double that lies halfway between two Reals must go. Each returns the
// bit pattern moved one unit off the halfway point (or left on it when the
// exact result is the halfway point).
uint64_t SettleSumTie(double a, double b, double sum);
uint64_t SettleProductTie(double a, double b, double product);
uint64_t SettleQuotientTie(double a, double b, double quotient);
// Run-time error 205 (or 207 for a NaN handed to FromDouble).
[[noreturn]] void ReportOutOfRange(double value);
[[noreturn]] void ReportDivisionByZero();
[[noreturn]] void ReportInvalidOperation();

// Double bits -> the 48 bits of a Real, rounded to nearest, ties to even.
// False when the result is beyond the largest Real (packed is then unset);
// a result below the smallest becomes 0. Out of line; the inline path below
// handles every result whose Real exponent is 1 to 255.
bool TryPackFromDoubleBits(uint64_t bits, uint64_t* packed);
// The same for results outside that window: 0, or the overflow report.
uint64_t PackOutsideNormalRange(uint64_t bits);
double RoundOutsideNormalRange(uint64_t bits);

// The double exponent field of each Real exponent byte; 0 gives 0, which
// makes a zero Real (all six bytes 0) the double +0.
constexpr std::array<uint64_t, 256> MakeExponentTable() {
  std::array<uint64_t, 256> table{};
  for (uint64_t e = 1; e < 256; ++e) table[e] = (e + kExponentOffset) << 52;
  return table;
}
inline constexpr std::array<uint64_t, 256> kExponentBits = MakeExponentTable();

// The 48 bits of a Real in storage order (byte 0 lowest) -> double bits.
constexpr uint64_t UnpackToDoubleBits(uint64_t packed) {
  return kExponentBits[packed & 0xFF] | ((packed << 5) & (kFractionMask << kDroppedBits)) |
         ((packed >> 47) << 63);
}

inline uint64_t PackFromDoubleBits(uint64_t bits) {
  // Adding just under half a unit, plus one more when the kept part is odd,
  // carries into the kept part exactly when rounding goes up; a carry out of
  // the fraction moves into the exponent, as it should.
  uint64_t rounded = bits + (kHalfway - 1) + ((bits >> kDroppedBits) & 1);
  uint64_t exponent = ((rounded >> 52) & 0x7FF) - kExponentOffset;
  // Zero, underflow and overflow all leave the window [1, 255].
  if (exponent - 1 >= 255) [[unlikely]]
    return PackOutsideNormalRange(bits);
  return exponent | ((rounded >> 5) & (kFractionMask << 8)) | ((bits >> 63) << 47);
}

// The double bits of a Real value (its 13 low fraction bits clear, its
// exponent within Real's range, or a zero of either sign) -> its 48 bits.
constexpr uint64_t PackExactDoubleBits(uint64_t bits) {
  const uint64_t exponent = (bits >> 52) & 0x7FF;
  const uint64_t packed =
      (exponent - kExponentOffset) | ((bits >> 5) & (kFractionMask << 8)) | ((bits >> 63) << 47);
  return exponent == 0 ? 0 : packed;
}

// Double bits -> the double of the nearest Real (same rounding and faults).
inline double RoundToRealBits(uint64_t bits) {
  uint64_t rounded = bits + (kHalfway - 1) + ((bits >> kDroppedBits) & 1);
  uint64_t exponent = ((rounded >> 52) & 0x7FF) - kExponentOffset;
  if (exponent - 1 >= 255) [[unlikely]]
    return RoundOutsideNormalRange(bits);
  return std::bit_cast<double>(rounded & ~kDroppedMask);
}

// The double result of each operation on two Real values, with a halfway
// result settled: the bit pattern that rounds to the right Real.
inline bool IsHalfway(uint64_t bits) { return (bits & kDroppedMask) == kHalfway; }
inline uint64_t SumBits(double a, double b) {
  double sum = a + b;
  uint64_t bits = std::bit_cast<uint64_t>(sum);
  if (IsHalfway(bits)) [[unlikely]]
    bits = SettleSumTie(a, b, sum);
  return bits;
}
inline uint64_t ProductBits(double a, double b) {
  double product = a * b;
  uint64_t bits = std::bit_cast<uint64_t>(product);
  if (IsHalfway(bits)) [[unlikely]]
    bits = SettleProductTie(a, b, product);
  return bits;
}
inline uint64_t QuotientBits(double a, double b) {
  if (b == 0) [[unlikely]]
    ReportDivisionByZero();
  double quotient = a / b;
  uint64_t bits = std::bit_cast<uint64_t>(quotient);
  if (IsHalfway(bits)) [[unlikely]]
    bits = SettleQuotientTie(a, b, quotient);
  return bits;
}

}  // namespace platform::real_internal
