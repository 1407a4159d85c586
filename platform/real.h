// Real: the run time's six-byte floating type.
//
// Layout (as stored, byte 0 first): byte 0 is the exponent biased by 129
// (0 means the value is zero), bytes 1..5 hold the 39-bit fraction below the
// hidden leading 1, least significant byte first, and the top bit of byte 5
// is the sign. About 11 to 12 significant decimal digits, magnitudes from
// about 2.9e-39 to 1.7e38.
//
// Every operation rounds its result to that precision (to nearest, ties to
// even). A result below the smallest magnitude becomes 0 without a fault; a
// result beyond the largest is the run time's floating-point overflow report
// (run-time error 205), a division by zero is run-time error 200, and an
// invalid operation (Ln of a value <= 0, Trunc/Round out of the 32-bit range)
// is run-time error 207. Those reports end the program (see exit.h).
//
// The four operations and the comparisons are inline, for the function
// evaluator, which runs them for every plotted point; real_internal.h holds
// how they round and pack.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/real_internal.h"

namespace platform {

class Real {
 public:
  constexpr Real() : words_{0, 0, 0} {}
  // Exact for every 32-bit integer magnitude up to 2^39.
  Real(int value)  // NOLINT(google-explicit-constructor): integers convert as in the language
      : Real(FromDouble(value)) {}
  // Rounds to Real precision; ends the program on overflow, underflows to 0.
  static Real FromDouble(double value) { return FromDoubleBits(std::bit_cast<uint64_t>(value)); }
  // The Real whose value is the double value, which must already be one (the
  // double of a Real, or a result of RealSum and its kin below; either
  // zero gives the one zero). Packs without rounding, so it never faults.
  static Real FromExactDouble(double value) {
    return FromPacked(real_internal::PackExactDoubleBits(std::bit_cast<uint64_t>(value)));
  }
  // The exact value as a double (every Real is exactly representable).
  double ToDouble() const {
    return std::bit_cast<double>(real_internal::UnpackToDoubleBits(Packed()));
  }

  // The six bytes as one integer, byte 0 lowest, and back (bits must be
  // those of a Real).
  uint64_t Bits() const { return Packed(); }
  static Real FromBits(uint64_t bits) { return FromPacked(bits); }

  bool IsZero() const { return (Word(0) & 0xFF) == 0; }
  bool IsNegative() const { return !IsZero() && (Word(2) & 0x8000) != 0; }
  // The six bytes in storage order (unsigned char may view any object).
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(words_); }
  // A zero exponent byte gives the one zero: all six bytes 0.
  static Real FromBytes(const uint8_t bytes[6]);
  // The largest Real, about 1.7e38.
  static Real Largest();

  Real operator-() const { return FromPacked(Packed() ^ (uint64_t{!IsZero()} << 47)); }
  friend Real operator+(Real a, Real b);
  friend Real operator-(Real a, Real b);
  friend Real operator*(Real a, Real b);
  friend Real operator/(Real a, Real b);
  Real& operator+=(Real b) { return *this = *this + b; }
  Real& operator-=(Real b) { return *this = *this - b; }
  Real& operator*=(Real b) { return *this = *this * b; }
  Real& operator/=(Real b) { return *this = *this / b; }
  friend bool operator==(Real a, Real b) { return a.ToDouble() == b.ToDouble(); }
  friend bool operator!=(Real a, Real b) { return !(a == b); }
  friend bool operator<(Real a, Real b) { return a.ToDouble() < b.ToDouble(); }
  friend bool operator>(Real a, Real b) { return b < a; }
  friend bool operator<=(Real a, Real b) { return !(b < a); }
  friend bool operator>=(Real a, Real b) { return !(a < b); }

 private:
  // The six bytes are kept as three 16-bit words, byte 2i and byte 2i+1 of
  // storage in word i, so that the compiler can keep a Real in a register
  // (a Real returned by value comes back in one) and load or store it as a
  // four-byte and a two-byte part. Six single bytes would go through memory
  // byte by byte, and each load would stall behind the stores before it.
  static constexpr uint16_t InStorageOrder(uint16_t word) {
    if constexpr (std::endian::native == std::endian::little) {
      return word;
    } else {
      return static_cast<uint16_t>((word >> 8) | (word << 8));
    }
  }
  uint16_t Word(int i) const { return InStorageOrder(words_[i]); }
  // The six bytes as one integer, byte 0 lowest.
  uint64_t Packed() const {
    return uint64_t{Word(0)} | (uint64_t{Word(1)} << 16) | (uint64_t{Word(2)} << 32);
  }
  static Real FromPacked(uint64_t packed) {
    Real result;
    for (int i = 0; i < 3; ++i) {
      result.words_[i] = InStorageOrder(static_cast<uint16_t>(packed >> (16 * i)));
    }
    return result;
  }
  static Real FromDoubleBits(uint64_t bits) {
    return FromPacked(real_internal::PackFromDoubleBits(bits));
  }

  uint16_t words_[3];
};
static_assert(sizeof(Real) == 6);

inline Real operator+(Real a, Real b) {
  return Real::FromDoubleBits(real_internal::SumBits(a.ToDouble(), b.ToDouble()));
}
inline Real operator-(Real a, Real b) {
  return Real::FromDoubleBits(real_internal::SumBits(a.ToDouble(), -b.ToDouble()));
}
inline Real operator*(Real a, Real b) {
  return Real::FromDoubleBits(real_internal::ProductBits(a.ToDouble(), b.ToDouble()));
}
inline Real operator/(Real a, Real b) {
  return Real::FromDoubleBits(real_internal::QuotientBits(a.ToDouble(), b.ToDouble()));
}

// The same arithmetic on Real values held unpacked, for code that keeps its
// working values in doubles between steps. Each operand must be the double
// of a Real (Real::ToDouble, or a result of these); each result is the
// double of the Real that the operator on Real gives, with the same faults:
// RealSum(x.ToDouble(), y.ToDouble()) == (x + y).ToDouble(). They save the
// packing into six bytes and back.
inline double RealSum(double a, double b) {
  return real_internal::RoundToRealBits(real_internal::SumBits(a, b));
}
inline double RealDifference(double a, double b) {
  return real_internal::RoundToRealBits(real_internal::SumBits(a, -b));
}
inline double RealProduct(double a, double b) {
  return real_internal::RoundToRealBits(real_internal::ProductBits(a, b));
}
inline double RealQuotient(double a, double b) {
  return real_internal::RoundToRealBits(real_internal::QuotientBits(a, b));
}
// Any double to the double of the nearest Real: Real::FromDouble(v).ToDouble().
inline double ToRealPrecision(double value) {
  return real_internal::RoundToRealBits(std::bit_cast<uint64_t>(value));
}
// Sin, Cos, Ln and Exp below in the same unpacked form:
// RealSin(x.ToDouble()) == Sin(x).ToDouble(), with the same faults.
inline double RealSin(double a) { return ToRealPrecision(std::sin(a)); }
inline double RealCos(double a) { return ToRealPrecision(std::cos(a)); }
inline double RealLn(double a) {
  if (!(a > 0)) [[unlikely]]
    real_internal::ReportInvalidOperation();
  return ToRealPrecision(std::log(a));
}
inline double RealExp(double a) { return ToRealPrecision(std::exp(a)); }

Real Abs(Real x);
// Integer part toward zero, as a Real.
Real Int(Real x);
// Toward zero / halves away from zero, as a 32-bit integer; a value outside
// the 32-bit range is run-time error 207.
int32_t Trunc(Real x);
int32_t Round(Real x);
// Round with halves away from zero, reporting instead of failing: false
// when the rounded value does not fit in [minimum, maximum].
bool RoundInto(Real x, int32_t minimum, int32_t maximum, int32_t* out);
// Sin, Cos, Ln and Exp are computed in double and rounded to Real: every
// digit that Real holds is the correctly rounded value of the double result,
// the digits beyond it are this platform's.
Real Sin(Real x);
Real Cos(Real x);
Real Ln(Real x);   // x <= 0 is run-time error 207
Real Exp(Real x);  // overflow is run-time error 205

// Decimal text to Real, as the run time's Val does for the program's numerals:
// digits, at most one point, digits; either side may be empty ("." is 0).
// The value is the correctly rounded Real of the exact decimal value, however
// many digits the text has; a value too small for Real is 0.
struct RealParse {
  Real value;
  // 0 when the whole text converted; otherwise the 1-based position of the
  // first character that breaks the rules (for "" it is 1).
  int errorPosition = 0;
  // True when the text is well formed but its value lies beyond the range of
  // Real; value is then the largest Real of the right sign.
  bool outOfRange = false;
};
RealParse ParseReal(std::string_view text);

// An integer as decimal text, with a leading '-' when negative.
std::string IntToText(int64_t value);

}  // namespace platform
