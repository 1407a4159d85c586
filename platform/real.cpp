#include "platform/real.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/exit.h"

namespace platform {

// Why one rounding step from the double result is enough.
//
// The exact result x of a + - * / on two Reals is rounded twice: once by the
// double operation (to 53 bits), then to Real (40 bits). The points halfway
// between neighbouring Reals have 41 significant bits, so they are doubles.
// The double result d is the double nearest to x; no halfway point lies
// strictly between x and d, since it would be a double nearer to x. So
// unless d is itself a halfway point, x and d round to the same Real (and
// the same overflow or underflow decision follows from it). When d is a
// halfway point the exact result may lie just above or below it; the exact
// error of the operation, which a double represents exactly (TwoSum for a
// sum, a fused multiply-add for a product and for a quotient's remainder),
// says which, and the pattern is moved one unit off the halfway point
// towards the exact result before rounding. A true tie (error 0) stays and
// goes to even. A quotient of two Reals is never exactly a halfway point
// (its odd part would need 41 bits in the dividend), so its error is never
// 0 there.
namespace real_internal {
namespace {

uint64_t MoveTowardExact(double value, double error) {
  uint64_t bits = std::bit_cast<uint64_t>(value);
  if (error == 0) return bits;
  // The low bits are exactly kHalfway, so one unit up or down stays inside
  // the dropped bits.
  return std::signbit(error) == std::signbit(value) ? bits + 1 : bits - 1;
}

}  // namespace

uint64_t SettleSumTie(double a, double b, double sum) {
  double bVirtual = sum - a;
  double error = (a - (sum - bVirtual)) + (b - bVirtual);
  return MoveTowardExact(sum, error);
}

uint64_t SettleProductTie(double a, double b, double product) {
  return MoveTowardExact(product, std::fma(a, b, -product));
}

uint64_t SettleQuotientTie(double a, double b, double quotient) {
  // a / b - quotient = remainder / b.
  double remainder = std::fma(-quotient, b, a);
  return MoveTowardExact(quotient, std::signbit(b) ? -remainder : remainder);
}

void ReportOutOfRange(double value) {
  ReportRunTimeError(std::isnan(value) ? run_time_error::kInvalidFloatingPointOperation
                                       : run_time_error::kFloatingPointOverflow);
}

void ReportDivisionByZero() { ReportRunTimeError(run_time_error::kDivisionByZero); }

void ReportInvalidOperation() {
  ReportRunTimeError(run_time_error::kInvalidFloatingPointOperation);
}

bool TryPackFromDoubleBits(uint64_t bits, uint64_t* packed) {
  uint64_t magnitude = bits & ~kDoubleSign;
  magnitude += (kHalfway - 1) + ((magnitude >> kDroppedBits) & 1);
  int64_t exponent = static_cast<int64_t>(magnitude >> 52) - kExponentOffset;
  if (exponent > 255) return false;  // also infinity and NaN
  if (exponent < 1) {
    *packed = 0;
    return true;
  }
  *packed = static_cast<uint64_t>(exponent) | (((magnitude >> kDroppedBits) & kFractionMask) << 8) |
            ((bits >> 63) << 47);
  return true;
}

uint64_t PackOutsideNormalRange(uint64_t bits) {
  uint64_t packed;
  if (!TryPackFromDoubleBits(bits, &packed)) ReportOutOfRange(std::bit_cast<double>(bits));
  return packed;
}

double RoundOutsideNormalRange(uint64_t bits) {
  PackOutsideNormalRange(bits);
  return 0;
}

}  // namespace real_internal

namespace {

Real FromPackedBits(uint64_t packed) {
  uint8_t bytes[6];
  for (int i = 0; i < 6; ++i) bytes[i] = static_cast<uint8_t>(packed >> (8 * i));
  return Real::FromBytes(bytes);
}

constexpr double kInt32Low = -2147483648.0;
constexpr double kInt32High = 2147483647.0;

bool FitsInt32(double whole) { return whole >= kInt32Low && whole <= kInt32High; }

// A non-negative integer of any size, just enough arithmetic to compare a
// decimal numeral with a double exactly.
class BigNumber {
 public:
  explicit BigNumber(uint64_t value) {
    limbs_ = {static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32)};
    Trim();
  }

  static BigNumber FromDigits(std::string_view digits) {
    BigNumber number(0);
    // Nine digits at a time: 10^9 fits in a limb.
    std::size_t i = 0;
    while (i < digits.size()) {
      uint32_t chunk = 0, scale = 1;
      for (int k = 0; k < 9 && i < digits.size(); ++k, ++i) {
        chunk = chunk * 10 + static_cast<uint32_t>(digits[i] - '0');
        scale *= 10;
      }
      number.MultiplyAdd(scale, chunk);
    }
    return number;
  }

  void MultiplyByPowerOfFive(int64_t count) {
    constexpr uint32_t kFiveTo13 = 1220703125;  // the largest power of 5 in a limb
    for (; count >= 13; count -= 13) MultiplyAdd(kFiveTo13, 0);
    uint32_t rest = 1;
    for (; count > 0; --count) rest *= 5;
    MultiplyAdd(rest, 0);
  }

  void ShiftLeft(int64_t bits) {
    if (limbs_.empty() || bits <= 0) return;
    limbs_.insert(limbs_.begin(), static_cast<std::size_t>(bits / 32), 0);
    int shift = static_cast<int>(bits % 32);
    if (shift == 0) return;
    uint32_t carry = 0;
    for (uint32_t& limb : limbs_) {
      uint32_t next = limb >> (32 - shift);
      limb = (limb << shift) | carry;
      carry = next;
    }
    if (carry != 0) limbs_.push_back(carry);
  }

  friend int Compare(const BigNumber& a, const BigNumber& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  void MultiplyAdd(uint32_t factor, uint32_t addend) {
    uint64_t carry = addend;
    for (uint32_t& limb : limbs_) {
      uint64_t product = uint64_t{limb} * factor + carry;
      limb = static_cast<uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<uint32_t>(carry));
  }

  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

  std::vector<uint32_t> limbs_;  // least significant first, no zero limb on top
};

// The sign of digits × 10^exponent − value, exactly; value is a positive,
// normal double.
int CompareDecimalWithDouble(std::string_view digits, int64_t exponent, double value) {
  uint64_t bits = std::bit_cast<uint64_t>(value);
  uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  int64_t binaryExponent = static_cast<int64_t>(bits >> 52) - 1075;
  // digits × 5^e × 2^e against mantissa × 2^binaryExponent; a negative power
  // of five moves to the other side as a factor.
  BigNumber left = BigNumber::FromDigits(digits);
  BigNumber right(mantissa);
  if (exponent >= 0) {
    left.MultiplyByPowerOfFive(exponent);
  } else {
    right.MultiplyByPowerOfFive(-exponent);
  }
  if (exponent > binaryExponent) {
    left.ShiftLeft(exponent - binaryExponent);
  } else {
    right.ShiftLeft(binaryExponent - exponent);
  }
  return Compare(left, right);
}

// Digits kept for the conversion. A halfway point between two Reals (or two
// doubles) in Real's range has far fewer significant decimal digits than
// this, so replacing the digits beyond by a single nonzero digit cannot move
// the value across one.
constexpr std::size_t kMaxSignificantDigits = 800;

}  // namespace

Real Real::FromBytes(const uint8_t bytes[6]) {
  Real result;
  if (bytes[0] != 0) std::memcpy(result.words_, bytes, sizeof result.words_);
  return result;
}

Real Real::Largest() {
  const uint8_t bytes[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  return FromBytes(bytes);
}

Real Abs(Real x) { return x.IsNegative() ? -x : x; }

Real Int(Real x) { return Real::FromDouble(std::trunc(x.ToDouble())); }

int32_t Trunc(Real x) {
  double whole = std::trunc(x.ToDouble());
  if (!FitsInt32(whole)) ReportRunTimeError(run_time_error::kInvalidFloatingPointOperation);
  return static_cast<int32_t>(whole);
}

int32_t Round(Real x) {
  double whole = std::round(x.ToDouble());  // halves away from zero
  if (!FitsInt32(whole)) ReportRunTimeError(run_time_error::kInvalidFloatingPointOperation);
  return static_cast<int32_t>(whole);
}

bool RoundInto(Real x, int32_t minimum, int32_t maximum, int32_t* out) {
  double whole = std::round(x.ToDouble());
  if (!(whole >= minimum && whole <= maximum)) return false;
  *out = static_cast<int32_t>(whole);
  return true;
}

Real Sin(Real x) { return Real::FromExactDouble(RealSin(x.ToDouble())); }

Real Cos(Real x) { return Real::FromExactDouble(RealCos(x.ToDouble())); }

Real Ln(Real x) { return Real::FromExactDouble(RealLn(x.ToDouble())); }

Real Exp(Real x) { return Real::FromExactDouble(RealExp(x.ToDouble())); }

RealParse ParseReal(std::string_view text) {
  RealParse result;
  if (text.empty()) {
    result.errorPosition = 1;
    return result;
  }
  std::size_t point = std::string_view::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool digit = c >= '0' && c <= '9';
    if (!digit && !(c == '.' && point == std::string_view::npos)) {
      result.errorPosition = static_cast<int>(i + 1);
      return result;
    }
    if (c == '.') point = i;
  }

  // value = digits × 10^exponent, with the digits cut to the significant ones.
  std::string digits;
  digits.reserve(text.size());
  for (char c : text) {
    if (c != '.') digits += c;
  }
  int64_t exponent =
      point == std::string_view::npos ? 0 : -static_cast<int64_t>(text.size() - point - 1);
  std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return result;  // zero
  std::size_t last = digits.find_last_not_of('0');
  exponent += static_cast<int64_t>(digits.size() - last - 1);
  digits = digits.substr(first, last - first + 1);

  // The value lies in [10^(count-1+exponent), 10^(count+exponent)).
  int64_t magnitude = static_cast<int64_t>(digits.size()) + exponent;
  if (magnitude > 39) {  // at least 1e39: beyond the largest Real
    result.outOfRange = true;
    result.value = Real::Largest();
    return result;
  }
  if (magnitude < -40) return result;  // below 1e-40: becomes 0

  if (digits.size() > kMaxSignificantDigits) {
    // The cut-off digits end in a nonzero digit (trailing zeros are gone).
    exponent += static_cast<int64_t>(digits.size() - kMaxSignificantDigits);
    digits.resize(kMaxSignificantDigits - 1);
    digits += '1';
  }

  std::string numeral = digits + 'e' + std::to_string(exponent);
  double estimate = 0;
  std::from_chars(numeral.data(), numeral.data() + numeral.size(), estimate);
  uint64_t bits = std::bit_cast<uint64_t>(estimate);
  if ((bits & real_internal::kDroppedMask) == real_internal::kHalfway) {
    int side = CompareDecimalWithDouble(digits, exponent, estimate);
    if (side > 0) ++bits;
    if (side < 0) --bits;
  }
  uint64_t packed;
  if (!real_internal::TryPackFromDoubleBits(bits, &packed)) {
    result.outOfRange = true;
    result.value = Real::Largest();
    return result;
  }
  result.value = FromPackedBits(packed);
  return result;
}

std::string IntToText(int64_t value) { return std::to_string(value); }

}  // namespace platform
