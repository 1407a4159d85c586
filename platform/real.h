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
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class Real {
 public:
  constexpr Real() : bytes_{0, 0, 0, 0, 0, 0} {}
  // Exact for every 32-bit integer magnitude up to 2^39.
  Real(int value);  // NOLINT(google-explicit-constructor): integers convert as in the language
  // Rounds to Real precision; ends the program on overflow, underflows to 0.
  static Real FromDouble(double value);
  // The exact value as a double (every Real is exactly representable).
  double ToDouble() const;

  bool IsZero() const { return bytes_[0] == 0; }
  bool IsNegative() const { return bytes_[0] != 0 && (bytes_[5] & 0x80) != 0; }
  const uint8_t* bytes() const { return bytes_; }
  static Real FromBytes(const uint8_t bytes[6]);

  Real operator-() const;
  friend Real operator+(Real a, Real b);
  friend Real operator-(Real a, Real b);
  friend Real operator*(Real a, Real b);
  friend Real operator/(Real a, Real b);
  Real& operator+=(Real b) { return *this = *this + b; }
  Real& operator-=(Real b) { return *this = *this - b; }
  Real& operator*=(Real b) { return *this = *this * b; }
  Real& operator/=(Real b) { return *this = *this / b; }
  friend bool operator==(Real a, Real b);
  friend bool operator!=(Real a, Real b) { return !(a == b); }
  friend bool operator<(Real a, Real b);
  friend bool operator>(Real a, Real b) { return b < a; }
  friend bool operator<=(Real a, Real b) { return !(b < a); }
  friend bool operator>=(Real a, Real b) { return !(a < b); }

 private:
  uint8_t bytes_[6];
};
static_assert(sizeof(Real) == 6);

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
Real Sin(Real x);
Real Cos(Real x);
Real Ln(Real x);   // x <= 0 is run-time error 207
Real Exp(Real x);  // overflow is run-time error 205

// Decimal text to Real, as the run time's Val does for the program's numerals:
// digits, at most one point, digits; either side may be empty ("." is 0).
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
