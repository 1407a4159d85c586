#include "platform/real.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/exit.h"

namespace platform {
namespace {

// Rounds to Real precision, so R(0.1) is not the double 0.1. A value beyond the largest Real ends
// the program here, which is why such values appear only inside bodies passed to ErrorOf.
Real R(double value) { return Real::FromDouble(value); }

// Runs body and gives the run-time error it reported, or 0.
int ErrorOf(const std::function<void()>& body) {
  // A run-time error ends the program, so the body has to run under RunProgram for control to come
  // back here with the reason.
  MachineStop stop = RunProgram(body);
  // The exit code counts only when the reason is a run-time error; a body that ends normally gives
  // 0 whatever its exit code is.
  return stop.reason == StopReason::kRunTimeError ? stop.exitCode : 0;
}

// True when value needs no more than Real's 40 significant bits.
bool HasRealPrecision(double value) {
  int exponent;
  // frexp gives a fraction of magnitude 0.5 up to but not including 1, so scaling by 2^40 puts 40
  // significant bits above the point. For 1 + 2^-40 the fraction is 0.5 + 2^-41 and the scaled
  // value 2^39 + 0.5, which is not whole. The exponent is ignored, so this says nothing about
  // range.
  double fraction = std::frexp(value, &exponent);
  double scaled = std::ldexp(fraction, 40);
  return scaled == std::trunc(scaled);
}

// The byte patterns follow from the layout. For -10 = -1.25 * 2^3 the exponent byte is 129 + 3 =
// 0x84; the fraction 0.25 sets bit 5 of the last byte (0x20) and the sign adds 0x80, giving 0xA0.
// The smallest magnitude, 2^-128, has exponent byte 1.
TEST(RealTest, StoresSixBytesInTheRunTimeLayout) {
  static_assert(sizeof(Real) == 6);
  struct Case {
    double value;
    uint8_t bytes[6];
  } cases[] = {
      {0.0, {0x00, 0, 0, 0, 0, 0x00}},
      {1.0, {0x81, 0, 0, 0, 0, 0x00}},
      {-1.0, {0x81, 0, 0, 0, 0, 0x80}},
      {0.5, {0x80, 0, 0, 0, 0, 0x00}},
      {1.5, {0x81, 0, 0, 0, 0, 0x40}},
      {-10.0, {0x84, 0, 0, 0, 0, 0xA0}},
      {1.0 + std::ldexp(1.0, -39), {0x81, 0x01, 0, 0, 0, 0x00}},
      {std::ldexp(1.0, -128), {0x01, 0, 0, 0, 0, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Real real = R(c.value);
    // Writing and reading are checked separately against the literal bytes, because a round trip
    // alone would hide a layout mistake made the same way in both directions.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(real.bytes()[i], c.bytes[i]) << "byte " << i;
    EXPECT_EQ(Real::FromBytes(c.bytes).ToDouble(), c.value);
  }
  // The exponent byte 255 stands for 2^(255 - 129) = 2^126, and 39 set fraction bits give 2 -
  // 2^-39.
  EXPECT_EQ(Real::Largest().ToDouble(), std::ldexp(2.0 - std::ldexp(1.0, -39), 126));
}

TEST(RealTest, ZeroHasOneFormWhateverTheOtherBytesHold) {
  // Only the exponent byte is 0; the fraction bytes hold data and 0x9A also sets the sign bit.
  // FromBytes must drop all of that, or two zeros could differ in storage.
  const uint8_t dirtyZero[6] = {0x00, 0x12, 0x34, 0x56, 0x78, 0x9A};
  Real zero = Real::FromBytes(dirtyZero);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(zero.bytes()[i], 0);
  EXPECT_TRUE(zero.IsZero());
  EXPECT_FALSE(zero.IsNegative());
  EXPECT_EQ(zero, Real(0));
  EXPECT_EQ(zero.ToDouble(), 0.0);
  // Negation flips the sign bit only for a nonzero value, so minus zero must not come back as a
  // negative double.
  EXPECT_FALSE(std::signbit((-Real(0)).ToDouble()));
  Real difference = R(2.5) - R(2.5);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(difference.bytes()[i], 0);
  // In double, -3 * 0 is a negative zero; packing must still give exponent byte 0.
  EXPECT_TRUE((R(-3) * Real(0)).IsZero());
}

TEST(RealTest, IntegersConvertExactly) {
  // Both ends of int need at most 31 significant bits, well inside the 40 that a Real keeps, so
  // the conversion must not round.
  for (int value : {0, 1, -1, 7, -12345, INT_MAX, INT_MIN}) {
    EXPECT_EQ(Real(value).ToDouble(), static_cast<double>(value)) << value;
  }
}

TEST(RealTest, RoundsEveryResultToThirtyNineFractionBits) {
  // 1/3 to 40 significant bits: 2^41/3 = 733007751850.67 rounds up.
  Real third = Real(1) / Real(3);
  EXPECT_EQ(third.ToDouble(), std::ldexp(733007751851.0, -41));
  // A Real has 13 fraction bits fewer than a double, so equality here would mean the quotient had
  // not been rounded.
  EXPECT_NE(third.ToDouble(), 1.0 / 3.0);
  EXPECT_EQ(ToRealPrecision(1.0 / 3.0), third.ToDouble());
  EXPECT_EQ(ToRealPrecision(-1.0 / 3.0), -third.ToDouble());
  const double u = std::ldexp(1.0, -39);
  // Half a unit leaves the dropped bits at 0x1000. On an even kept part the rounding adds 0xFFF,
  // giving 0x1FFF and no carry; on an odd one it adds 0x1000, giving 0x2000, which carries one
  // unit up.
  EXPECT_EQ(ToRealPrecision(1 + u / 2), 1);              // a tie stays on the even value
  EXPECT_EQ(ToRealPrecision(1 + 3 * u / 2), 1 + 2 * u);  // and goes up from an odd one
  EXPECT_TRUE(HasRealPrecision(R(0.1).ToDouble()));
  EXPECT_TRUE(HasRealPrecision((R(0.1) * R(0.7)).ToDouble()));
}

struct SumCase {
  const char* what;
  // Both operands must be exact Reals, since sum is the rounded result of exactly these two
  // values.
  double a, b, sum;
};

// In the case just above a tie, the exact sum is 1 + 2^-40 + 2^-79, but a double near 1 has steps
// of 2^-52 and drops the last term. The double then looks like a plain tie and would go to 1; only
// the recovered error sends it up to 1 + u. In the last case 2 - u/2 is a tie on an odd value, and
// rounding up clears the fraction and raises the exponent.
TEST(RealTest, SumsRoundToNearestWithTiesToEven) {
  const double u = std::ldexp(1.0, -39);  // one unit in the last place of 1
  const SumCase cases[] = {
      {"one unit is kept", 1, u, 1 + u},
      {"a quarter unit is dropped", 1, u / 4, 1},
      {"three quarters of a unit round up", 1, 3 * u / 4, 1 + u},
      {"a tie on an even value stays", 1, u / 2, 1},
      {"a tie on an odd value goes up", 1 + u, u / 2, 1 + 2 * u},
      {"a negative tie mirrors", -1 - u, -u / 2, -1 - 2 * u},
      // The double sum lands on the halfway point; the exact sum does not.
      {"just above a tie on an even value", 1, u / 2 + std::ldexp(1.0, -79), 1 + u},
      {"just below a tie on an odd value", 1 + u, u / 2 - std::ldexp(1.0, -80), 1 + u},
      {"a carry into the exponent", 2 - u, u / 2, 2},
  };
  for (const SumCase& c : cases) {
    SCOPED_TRACE(c.what);
    // An operand that R had rounded would make the expected sum meaningless, so the test stops
    // here instead of reporting a misleading mismatch.
    ASSERT_EQ(R(c.a).ToDouble(), c.a);
    ASSERT_EQ(R(c.b).ToDouble(), c.b);
    EXPECT_EQ((R(c.a) + R(c.b)).ToDouble(), c.sum);
    // The operands are swapped because settling a tie must not depend on which of them is larger.
    EXPECT_EQ((R(c.b) + R(c.a)).ToDouble(), c.sum);
    // Subtracting -b and negating both operands reach the same tie through the other operators and
    // signs; rounding to even must mirror exactly about zero.
    EXPECT_EQ((R(c.a) - R(-c.b)).ToDouble(), c.sum);
    EXPECT_EQ((-R(c.a) - R(c.b)).ToDouble(), -c.sum);
    EXPECT_EQ(RealSum(c.a, c.b), c.sum);
    EXPECT_EQ(RealDifference(c.a, -c.b), c.sum);
  }
}

// Operand pairs whose double product or quotient lies on a halfway point
// between two Reals while the exact result lies to one side of it (found by
// an exact search); rounding the double alone gives the other neighbour.
TEST(RealTest, ProductsAndQuotientsRoundFromTheExactResult) {
  struct Case {
    char op;
    // Ten hex digits with a leading 8 or more set bit 39, so n / 2^39 lies in [1, 2) and uses no
    // more than a Real's 40 significant bits.
    int64_t a, b;  // significands of operands in [1, 2): value = n / 2^39
    double result;
  } cases[] = {
      {'*', 0x842157686a, 0xa6313c3f15, 1.3402729405188438},
      {'*', 0xaf4773071b, 0xa8369f67a7, 1.7995781183908548},
      {'*', 0xbc4cd108e2, 0x9a1ae13f10, 1.7711170264283282},
      {'/', 0x8319137e08, 0xda647584e3, 0.6002861947317797},
      {'/', 0xbb6d0444d5, 0x8223eaad1a, 1.4401829942671611},
      {'/', 0x82c4115389, 0x8a0fac32af, 0.9471587181660652},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.a << c.op << c.b);
    // The significand is below 2^40, so both the cast to double and the scaling are exact and R
    // has nothing to round.
    Real a = R(std::ldexp(static_cast<double>(c.a), -39));
    Real b = R(std::ldexp(static_cast<double>(c.b), -39));
    Real result = c.op == '*' ? a * b : a / b;
    EXPECT_EQ(result.ToDouble(), c.result);
    // One operand changes sign, so the error that decides the tie changes sign too; the magnitude
    // of the result must stay the same.
    Real negated = c.op == '*' ? -a * b : a / -b;
    EXPECT_EQ(negated.ToDouble(), -c.result);
    double unpacked = c.op == '*' ? RealProduct(a.ToDouble(), b.ToDouble())
                                  : RealQuotient(a.ToDouble(), b.ToDouble());
    EXPECT_EQ(unpacked, c.result);
  }
}

// Results below the smallest magnitude become zero, with no run-time error.
TEST(RealTest, UnderflowBecomesZeroWithoutAFault) {
  const double smallest = std::ldexp(1.0, -128);
  // These start as zero, so the IsZero checks below would also pass if the body stopped early. The
  // check of the stop reason and the nonzero kept show that it ran to its end.
  Real product, quotient, below, kept;
  MachineStop stop = RunProgram([&] {
    product = R(1e-30) * R(1e-30);
    quotient = R(smallest) / Real(4);
    // Half the smallest magnitude, 2^-129, is halfway between 0 and 2^-128 and must become 0,
    // while kept shows that 2^-128 itself survives.
    below = R(smallest) * R(0.5);
    kept = R(smallest) * Real(1);
  });
  EXPECT_EQ(stop.reason, StopReason::kExit);
  EXPECT_TRUE(product.IsZero());
  EXPECT_TRUE(quotient.IsZero());
  EXPECT_TRUE(below.IsZero());
  EXPECT_EQ(kept.ToDouble(), smallest);
  EXPECT_EQ(RealProduct(R(1e-30).ToDouble(), R(1e-30).ToDouble()), 0.0);
  EXPECT_EQ(ToRealPrecision(smallest / 2), 0.0);
  EXPECT_EQ(ToRealPrecision(-smallest), -smallest);
  EXPECT_TRUE(R(1e-40).IsZero());
  EXPECT_TRUE(R(-1e-300).IsZero());
  // 0.5^1000, one factor at a time, as an integer power does.
  Real power = 1;
  // The value reaches 2^-128 after 128 factors and 0 with the next one; the remaining factors
  // multiply zero and must neither fault nor revive it.
  for (int i = 0; i < 1000; ++i) power *= R(0.5);
  EXPECT_TRUE(power.IsZero());
}

// Zero by zero counts as a division by zero because the divisor is tested before dividing, whereas
// a NaN handed to FromDouble is an invalid operation. Exp(100) is about 2.7e43, far past the
// largest Real. Round of 2147483647.5 goes away from zero to 2147483648, one past the 32-bit
// range.
TEST(RealTest, RangeAndDomainFaultsAreRunTimeErrors) {
  namespace e = run_time_error;
  struct Case {
    const char* what;
    std::function<void()> body;
    int error;
  } cases[] = {
      {"product beyond the largest", [] { (void)(R(1e38) * Real(10)); }, e::kFloatingPointOverflow},
      {"sum beyond the largest", [] { (void)(Real::Largest() + Real::Largest()); },
       e::kFloatingPointOverflow},
      {"quotient beyond the largest", [] { (void)(R(1e30) / R(1e-30)); },
       e::kFloatingPointOverflow},
      {"Exp beyond the largest", [] { (void)Exp(Real(100)); }, e::kFloatingPointOverflow},
      {"FromDouble of 1e39", [] { (void)R(1e39); }, e::kFloatingPointOverflow},
      {"FromDouble of infinity", [] { (void)R(std::numeric_limits<double>::infinity()); },
       e::kFloatingPointOverflow},
      {"FromDouble of NaN", [] { (void)R(std::nan("")); }, e::kInvalidFloatingPointOperation},
      {"unpacked product beyond the largest", [] { (void)RealProduct(R(1e38).ToDouble(), 10); },
       e::kFloatingPointOverflow},
      {"unpacked sum beyond the largest",
       [] { (void)RealSum(Real::Largest().ToDouble(), Real::Largest().ToDouble()); },
       e::kFloatingPointOverflow},
      {"ToRealPrecision of 1e39", [] { (void)ToRealPrecision(1e39); }, e::kFloatingPointOverflow},
      {"division by zero", [] { (void)(Real(1) / Real(0)); }, e::kDivisionByZero},
      {"unpacked division by zero", [] { (void)RealQuotient(1, 0); }, e::kDivisionByZero},
      {"zero by zero", [] { (void)(Real(0) / Real(0)); }, e::kDivisionByZero},
      {"Ln of 0", [] { (void)Ln(Real(0)); }, e::kInvalidFloatingPointOperation},
      {"unpacked Ln of 0", [] { (void)RealLn(0); }, e::kInvalidFloatingPointOperation},
      {"unpacked Ln of -1", [] { (void)RealLn(-1); }, e::kInvalidFloatingPointOperation},
      {"unpacked Exp beyond the largest", [] { (void)RealExp(100); }, e::kFloatingPointOverflow},
      {"Ln of -1", [] { (void)Ln(Real(-1)); }, e::kInvalidFloatingPointOperation},
      {"Trunc of 3e9", [] { (void)Trunc(R(3e9)); }, e::kInvalidFloatingPointOperation},
      {"Trunc of -2147483649", [] { (void)Trunc(R(-2147483649.0)); },
       e::kInvalidFloatingPointOperation},
      {"Round of 2147483647.5", [] { (void)Round(R(2147483647.5)); },
       e::kInvalidFloatingPointOperation},
      {"Round of -3e9", [] { (void)Round(R(-3e9)); }, e::kInvalidFloatingPointOperation},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.body), c.error) << c.what;

  // The edges themselves are fine.
  EXPECT_EQ(ErrorOf([] { (void)(Real::Largest() * Real(1)); }), 0);
  // Near 2^31 a Real still resolves 1/512, so the fraction survives R. The range limit applies to
  // the truncated or rounded integer, not to the argument, so values slightly outside the 32-bit
  // range are accepted here.
  EXPECT_EQ(Trunc(R(2147483647.9)), INT32_MAX);
  EXPECT_EQ(Round(R(-2147483648.4)), INT32_MIN);
}

// The halves tell the rounding rules apart: 2.5 gives 3 and -2.5 gives -3, where ties to even
// would give 2 and -2. This differs from the arithmetic, which does round ties to even.
TEST(RealTest, TruncRoundAndInt) {
  struct Case {
    double value;
    int32_t trunc, round;
    double integerPart;
  } cases[] = {
      {2.5, 2, 3, 2},
      {-2.5, -2, -3, -2},
      {0.5, 0, 1, 0},
      {-0.5, 0, -1, 0},
      {1.49, 1, 1, 1},
      {-1.7, -1, -2, -1},
      {3.0, 3, 3, 3},
      {0.0, 0, 0, 0},
      {123456.5, 123456, 123457, 123456},
      {-1e9 - 0.5, -1000000000, -1000000001, -1e9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Trunc(R(c.value)), c.trunc);
    EXPECT_EQ(Round(R(c.value)), c.round);
    EXPECT_EQ(Int(R(c.value)).ToDouble(), c.integerPart);
    // No case rounds to 99, so a call that returned true without storing its result would be
    // noticed.
    int32_t rounded = 99;
    EXPECT_TRUE(RoundInto(R(c.value), INT32_MIN, INT32_MAX, &rounded));
    EXPECT_EQ(rounded, c.round);
  }
  EXPECT_EQ(Int(R(1e20)), R(1e20));  // past 2^39 every Real is whole
  EXPECT_TRUE(Int(R(-0.5)).IsZero());
}

TEST(RealTest, RoundIntoReportsInsteadOfFailing) {
  int32_t out = 42;
  // The argument lies below the minimum but rounds to it, so the bounds have to be applied after
  // rounding. Likewise 32767.5 below is refused because it rounds to 32768.
  EXPECT_TRUE(RoundInto(R(-32768.4), -32768, 32767, &out));
  EXPECT_EQ(out, -32768);
  out = 42;
  EXPECT_FALSE(RoundInto(R(32767.5), -32768, 32767, &out));
  // 1e30 fits no 32-bit integer, and converting such a double to one is undefined in C++, so the
  // range has to be tested on the floating value.
  EXPECT_FALSE(RoundInto(R(1e30), INT32_MIN, INT32_MAX, &out));
  EXPECT_FALSE(RoundInto(R(-1e30), INT32_MIN, INT32_MAX, &out));
  // A refused value leaves the caller's variable as it was.
  EXPECT_EQ(out, 42);
}

TEST(RealTest, AbsAndNegation) {
  EXPECT_EQ(Abs(R(-2.5)).ToDouble(), 2.5);
  EXPECT_EQ(Abs(R(2.5)).ToDouble(), 2.5);
  EXPECT_TRUE(Abs(Real(0)).IsZero());
  EXPECT_EQ((-R(2.5)).ToDouble(), -2.5);
  EXPECT_TRUE(R(-2.5).IsNegative());
  EXPECT_FALSE(R(2.5).IsNegative());
}

TEST(RealTest, Comparisons) {
  struct Case {
    // In each pair a is less than b. The pairs cover both signs, zero against a tiny value,
    // neighbours one last place apart, and magnitudes near both ends of the range.
    double a, b;
  } ordered[] = {{-2, -1}, {-1, 0}, {0, 1e-38}, {1, 1 + std::ldexp(1.0, -39)}, {-1e38, 1e38}};
  for (const Case& c : ordered) {
    SCOPED_TRACE(testing::Message() << c.a << " < " << c.b);
    Real a = R(c.a), b = R(c.b);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(a <= b);
    EXPECT_TRUE(b > a);
    EXPECT_TRUE(b >= a);
    EXPECT_TRUE(a != b);
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(b < a);
    // Comparing a value with itself catches an operator that is strict where it should not be, or
    // the reverse.
    EXPECT_TRUE(a == a && a <= a && a >= a && !(a < a));
  }
}

TEST(RealTest, ElementaryFunctionsToRealPrecision) {
  struct Case {
    const char* what;
    Real (*function)(Real);
    double argument, expected;
  } cases[] = {
      {"Sin", Sin, 0, 0},
      {"Sin", Sin, 2, 0.90929742682568169539},
      {"Sin", Sin, -1, -0.84147098480789650665},
      {"Cos", Cos, 0, 1},
      {"Cos", Cos, 1, 0.54030230586813971740},
      {"Cos", Cos, 3.14159265358979, -1},
      {"Ln", Ln, 1, 0},
      {"Ln", Ln, 10, 2.30258509299404568402},
      {"Ln", Ln, 1e-30, -69.0775527898213705205},
      {"Exp", Exp, 0, 1},
      {"Exp", Exp, 1, 2.71828182845904523536},
      {"Exp", Exp, -10, 4.53999297624848515356e-5},
      {"Exp", Exp, 27, 5.32048240601798616683e11},
      {"Exp", Exp, -100, 0},  // 3.7e-44 is below the smallest Real
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << "(" << c.argument << ")");
    double value = c.function(R(c.argument)).ToDouble();
    EXPECT_TRUE(HasRealPrecision(value));
    // The unit in the last place of a Real is at most 2^-39 of its magnitude, so this allows an
    // error of at least one unit. Where the expected value is 0 the tolerance is 0 too, so Sin(0),
    // Ln(1) and Exp(-100) must be exactly zero.
    EXPECT_NEAR(value, c.expected, std::abs(c.expected) * std::ldexp(1.0, -39));
  }
}

// Comparing with == goes through doubles, where a positive and a negative zero are equal;
// comparing the storage also catches a second form of zero.
bool SameBytes(Real a, Real b) { return std::memcmp(a.bytes(), b.bytes(), 6) == 0; }

// Reals of every kind: ordinary magnitudes of both signs, the extremes,
// zero, and results of the operations that lie next to halfway points.
std::vector<Real> AssortedReals() {
  // The order matters, because the test below pairs each entry with the next. The smallest
  // magnitude follows -Largest, a pair the test leaves out of its arithmetic; after 1 it would
  // give the quotient 2^128, which overflows and ends the program.
  std::vector<Real> reals = {Real(),
                             Real(1),
                             Real(-1),
                             R(0.1),
                             R(1e12),
                             R(-1e-12),
                             Real::Largest(),
                             -Real::Largest(),
                             R(std::ldexp(1.0, -128)),
                             R(-std::ldexp(1.0, -128)),
                             R(2.5),
                             R(28)};
  // The seed is fixed so that a failure can be repeated with the same library.
  std::mt19937 random(11);
  std::uniform_real_distribution<double> mantissa(1, 2);
  std::uniform_int_distribution<int> exponent(-60, 60);
  for (int i = 0; i < 400; ++i) {
    const double value = std::ldexp(mantissa(random), exponent(random));
    // Signs alternate, so neighbouring random values differ in sign: their sum subtracts
    // magnitudes and their difference adds them.
    reals.push_back(R(i % 2 == 0 ? value : -value));
  }
  return reals;
}

// The unpacked forms are the Real operations done another way: they must
// give the same Real, byte for byte, for every operand.
TEST(RealTest, UnpackedFormsGiveTheSameReals) {
  const std::vector<Real> reals = AssortedReals();
  // Stops one short of the end because b is the following entry.
  for (std::size_t i = 0; i + 1 < reals.size(); ++i) {
    const Real a = reals[i];
    const Real b = reals[i + 1];
    SCOPED_TRACE(testing::Message() << a.ToDouble() << " and " << b.ToDouble());
    // FromExactDouble, Bits and FromBits move a Real without change.
    EXPECT_TRUE(SameBytes(Real::FromExactDouble(a.ToDouble()), a));
    EXPECT_TRUE(SameBytes(Real::FromBits(a.Bits()), a));
    // Within a range where none of them overflows.
    if (std::fabs(a.ToDouble()) < 1e15 && std::fabs(b.ToDouble()) < 1e15) {
      EXPECT_EQ(RealSum(a.ToDouble(), b.ToDouble()), (a + b).ToDouble());
      EXPECT_EQ(RealDifference(a.ToDouble(), b.ToDouble()), (a - b).ToDouble());
      EXPECT_EQ(RealProduct(a.ToDouble(), b.ToDouble()), (a * b).ToDouble());
      if (!b.IsZero()) {
        // The limit of 1e15 bounds a and b only from above. It keeps products below 1e30, but
        // quotients stay in range only because no tiny divisor in the list follows a much larger
        // value that passes the limit.
        EXPECT_EQ(RealQuotient(a.ToDouble(), b.ToDouble()), (a / b).ToDouble());
      }
      EXPECT_EQ(RealSin(a.ToDouble()), Sin(a).ToDouble());
      EXPECT_EQ(RealCos(a.ToDouble()), Cos(a).ToDouble());
      // Sin and Cos are the run time's double results rounded once.
      EXPECT_TRUE(SameBytes(Sin(a), R(std::sin(a.ToDouble()))));
      EXPECT_TRUE(SameBytes(Cos(a), R(std::cos(a.ToDouble()))));
    }
    // Ln of zero or a negative value would end the program, so only positive values get here.
    if (a > Real()) {
      EXPECT_EQ(RealLn(a.ToDouble()), Ln(a).ToDouble());
      EXPECT_TRUE(SameBytes(Ln(a), R(std::log(a.ToDouble()))));
    }
    // Exp(80) is about 5.5e34, still in range; the overflow starts just above 88. Large negative
    // arguments need no limit because their results become 0.
    if (a < Real(80)) {
      EXPECT_EQ(RealExp(a.ToDouble()), Exp(a).ToDouble());
      EXPECT_TRUE(SameBytes(Exp(a), R(std::exp(a.ToDouble()))));
    }
  }
  // A negative zero, which the unpacked forms can give, is the one zero.
  EXPECT_TRUE(SameBytes(Real::FromExactDouble(-0.0), Real()));
  EXPECT_TRUE(SameBytes(Real::FromExactDouble(ToRealPrecision(-1e-300)), Real()));
}

struct ParseCase {
  // A std::string rather than a character pointer, because many numerals are built by joining
  // repeated digits.
  const std::string text;
  int errorPosition;
  bool outOfRange;
  // Compared only when errorPosition is 0. For a numeral out of range it is the largest Real.
  double value;
};

std::string Repeat(char c, int count) { return std::string(static_cast<std::size_t>(count), c); }

TEST(RealTest, ParseRealTakesDigitsAndOnePoint) {
  // 253 threes after the point fall short of 1/3 by less than 10^-253, far too little to reach a
  // rounding boundary, so that numeral must give the same Real as the division.
  const double third = (Real(1) / Real(3)).ToDouble();
  // Error positions count from 1: in "1.2.3" the second point is character 4. Signs, blanks and
  // exponents are refused like any other stray character, so "1e5" fails at 2. The last numeral is
  // exactly 1 + 3 * 2^-40, a tie between the odd 1 + 2^-39 and the even 1 + 2 * 2^-39, so it goes
  // up.
  const ParseCase cases[] = {
      {"5", 0, false, 5},
      {"5.", 0, false, 5},
      {".5", 0, false, 0.5},
      {".", 0, false, 0},
      {"0", 0, false, 0},
      {"007.250", 0, false, 7.25},
      {"3.5", 0, false, 3.5},
      {"", 1, false, 0},
      {"1.2.3", 4, false, 0},
      {"12a", 3, false, 0},
      {"1..", 3, false, 0},
      {"..", 2, false, 0},
      {"a", 1, false, 0},
      {"-1", 1, false, 0},
      {" 1", 1, false, 0},
      {"1 ", 2, false, 0},
      {"1e5", 2, false, 0},
      {"1,5", 2, false, 0},
      // 40 digits.
      {"0.1234567890123456789012345678901234567890", 0, false, 0.12345678901237989},
      {"1234567890123456789012345678901234567890", 0, true, Real::Largest().ToDouble()},
      {"1" + Repeat('0', 38), 0, false, 9.999999999999182e+37},
      {Repeat('9', 39), 0, true, Real::Largest().ToDouble()},
      {"1" + Repeat('0', 300), 0, true, Real::Largest().ToDouble()},
      // The largest Real exactly, the point halfway to the next power of
      // two (a tie that rounds to even, past the largest), and just below.
      {"170141183460314489226776631181521715200", 0, false, Real::Largest().ToDouble()},
      {"170141183460391860479231967448702910464", 0, true, Real::Largest().ToDouble()},
      {"170141183460391860479231967448702910463.99", 0, false, Real::Largest().ToDouble()},
      // The smallest Real exactly; far smaller values become 0.
      {"0.0000000000000000000000000000000000000029387358770557187699218413430556141945466638919302"
       "1880377187926569604314863681793212890625",
       0, false, std::ldexp(1.0, -128)},
      {"0." + Repeat('0', 300) + "1", 0, false, 0},
      {"0." + Repeat('0', 39) + "1", 0, false, 0},
      // 255-character numerals.
      {"0." + Repeat('3', 253), 0, false, third},
      {"1.5" + Repeat('0', 252), 0, false, 1.5},
      {Repeat('0', 254) + "7", 0, false, 7},
      {"0." + Repeat('0', 252) + "5", 0, false, 0},
      // 1 + 2^-40 is halfway between 1 and the next Real: the exact digits
      // decide, however far out they differ.
      {"1.0000000000009094947017729282379150390625", 0, false, 1},
      {"1.0000000000009094947017729282379150390625" + Repeat('0', 200) + "1", 0, false,
       1 + std::ldexp(1.0, -39)},
      {"1.00000000000090949470177292823791503906249" + Repeat('9', 200), 0, false, 1},
      {"1.0000000000027284841053187847137451171875", 0, false, 1 + 4 * std::ldexp(1.0, -40)},
  };
  for (const ParseCase& c : cases) {
    // Some numerals run to hundreds of characters, so the trace shows only the first 60.
    SCOPED_TRACE(c.text.size() > 60 ? c.text.substr(0, 60) + "..." : c.text);
    RealParse parse = ParseReal(c.text);
    EXPECT_EQ(parse.errorPosition, c.errorPosition);
    EXPECT_EQ(parse.outOfRange, c.outOfRange);
    if (c.errorPosition == 0) {
      EXPECT_EQ(parse.value.ToDouble(), c.value);
    }
  }
}

TEST(RealTest, ParseRealCopesWithVeryLongNumerals) {
  // More digits than the conversion keeps: the cut-off ones still count.
  std::string ones = "0." + Repeat('1', 5000);
  // 5000 ones fall short of 1/9 by less than 10^-5000, so both sides must round to the same Real.
  EXPECT_EQ(ParseReal(ones).value, Real(1) / Real(9));
  std::string halfway = "1.0000000000009094947017729282379150390625" + Repeat('0', 5000) + "1";
  // Without the final 1 this is a tie that goes to the even value 1. Even after 5000 zeros that
  // digit puts the value above the tie, so dropping it unnoticed would give the wrong neighbour.
  EXPECT_EQ(ParseReal(halfway).value.ToDouble(), 1 + std::ldexp(1.0, -39));
}

// INT64_MIN has no positive counterpart in 64 bits, so its digits cannot come from simply negating
// the value. 10000 checks that trailing zeros are kept.
TEST(RealTest, IntToText) {
  struct Case {
    int64_t value;
    const char* text;
  } cases[] = {{0, "0"},
               {7, "7"},
               {-5, "-5"},
               {10000, "10000"},
               {INT32_MIN, "-2147483648"},
               {INT64_MIN, "-9223372036854775808"}};
  for (const Case& c : cases) EXPECT_EQ(IntToText(c.value), c.text);
}

}  // namespace
}  // namespace platform
