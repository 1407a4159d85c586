#include "function/whole_power.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <iterator>
#include <vector>

namespace kurvo {

int64_t wholePowerIterations = 0;

// Why the shortcuts give the stepwise outcome bit for bit.
//
// Each step P := P * A is one Real multiplication, rounded to nearest, so
// the whole run is a fixed sequence P0 = 1, P1, P2, ... and a step may be
// skipped only when its result is known without doing it.
//
// Fixed points. A = 0: P1 = 0, and 0 * A = 0 from then on. |A| = 1: P * A is
// exactly P or -P, so Pk = A^k exactly, that is 1, or (-1)^k. Once P = 0
// (which a base of magnitude below 1 reaches when the product underflows),
// every later step keeps 0. Once |P| >= 1e12 the next step fails and the
// evaluation with it. The |P| test runs before every step, exactly as in the
// stepwise rule.
//
// Runs. Otherwise |P| moves strictly one way at every step: for |A| > 1 the
// exact product |P||A| >= |P| (1 + 2^-39) lies at least one unit of the
// last place above |P|, so the rounded one is above |P|; likewise below for
// |A| < 1. With |A| >= 2 or |A| < 1/2 the product at least doubles or
// halves at every step and reaches 1e12 or 0 within about 170 steps. Closer
// to 1 the steps may be very many, and the closest bases are taken in runs.
// Write |P| = m * u, with m the 40-bit mantissa (2^39 <= m < 2^40) and u
// the unit of the last place of P's binade, and |A| = 1 + d/2^39
// (1 < |A| < 2) or |A| = 1 - d/2^40 (1/2 <= |A| < 1), d a whole number.
// The exact product is (m + t) u with t = m d / 2^39, or (m - t) u with
// t = m d / 2^40. When t lies strictly within 1/2 of a whole number c, and
// m + c (or m - c) stays at least one unit inside the binade, the exact
// product is less than half a unit from (m +- c) u and more than half a
// unit from every other Real, so the rounded step gives exactly (m +- c) u,
// whichever way ties go. Along a run of such steps m changes by c each time
// and t moves monotonically, so the conditions hold for the whole run as
// long as they hold for its last step; the run length is the largest for
// which t stays inside (c - 1/2, c + 1/2), m +- c stays inside the binade,
// |P| stays below 1e12 before each step and the count is not exceeded.
// When c changes the next run starts with the new c; a tie (t exactly
// c +- 1/2) and the edge of a binade are left to a genuine multiplication.
// The sign of P only alternates with a negative base, whatever the
// magnitudes do, since rounding to nearest is symmetric.
//
// Cost. c runs through about d values per binade (d to 2d growing, d/2 to d
// shrinking), so a binade takes about d runs, against about 0.7 * 2^39/d
// (growing) or 0.7 * 2^40/d (shrinking) single steps. Runs are used where
// they are the cheaper: d < 2^19 growing, d < 2^20 shrinking. The worst
// base, about 1 - 2^-20.3 with the largest count, takes some 10^8 cheap
// iterations over the 128 binades down to 0 (under a second), where the
// stepwise rule would take 10^12 steps; 0.5^2000, (-1)^40001 or 1.0001^x
// take microseconds.
//
// Resuming. P after k steps depends on the base and k alone, so a long
// product is kept at checkpoints, (k, Pk) every kCheckpointIterations
// iterations of the loop, and a later power of the same base starts from
// the last checkpoint at or below its count. The iterations from there
// are those the first product made, the last run cut short by the count,
// so a plot whose points raise one base to many long counts costs about
// one long product and a checkpoint's worth for each point, instead of up
// to 10^8 iterations each.

namespace {

using platform::Real;

// The product is held as the double of its Real (exact: a Real's 40
// significant bits and its exponents fit in a double), and each genuine step
// is platform::RealProduct, the Real multiplication done on such doubles.
// For the runs a magnitude is split into its binade (the double's exponent
// field) and its 40-bit mantissa m, 2^39 <= m < 2^40, the double's
// significand without the 13 low bits that a Real never uses.
constexpr int kUnusedBits = 13;
constexpr uint64_t kFractionMask = (uint64_t{1} << 52) - 1;
constexpr uint64_t kLowestMantissa = uint64_t{1} << 39;  // 1.0 in the binade
constexpr uint64_t kMantissaEnd = uint64_t{1} << 40;     // 2.0: the next binade
constexpr int kBinadeOfOne = 1023;
// Bases closer to 1 than these distances go in runs; farther out a run
// averages fewer than about three steps, and single steps are cheaper.
// Below them every product in RunLength fits in 64 bits.
constexpr uint64_t kGrowingRunDistance = uint64_t{1} << 19;
constexpr uint64_t kShrinkingRunDistance = uint64_t{1} << 20;

struct Parts {
  int binade = 0;         // the double's biased exponent
  uint64_t mantissa = 0;  // with the leading bit: 2^39 <= mantissa < 2^40
  bool negative = false;
};

// value is the nonzero double of a Real.
constexpr Parts Split(double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  Parts parts;
  parts.binade = static_cast<int>((bits >> 52) & 0x7FF);
  parts.mantissa = ((bits & kFractionMask) | (uint64_t{1} << 52)) >> kUnusedBits;
  parts.negative = (bits >> 63) != 0;
  return parts;
}

double Join(const Parts& parts) {
  const uint64_t bits = (uint64_t{parts.negative} << 63) |
                        (static_cast<uint64_t>(parts.binade) << 52) |
                        ((parts.mantissa << kUnusedBits) & kFractionMask);
  return std::bit_cast<double>(bits);
}

// 1e12 is a whole number below 2^40, so it is a Real exactly.
constexpr Parts kLimit = Split(1e12);

// How a base close to 1 moves the mantissa: t = m * distance / 2^shift.
struct Approach {
  bool usable = false;
  bool grows = false;
  uint64_t distance = 0;
  int shift = 0;
};

Approach ApproachOf(const Parts& base) {
  Approach approach;
  if (base.binade == kBinadeOfOne && base.mantissa > kLowestMantissa) {  // 1 < |A| < 2
    approach.grows = true;
    approach.distance = base.mantissa - kLowestMantissa;
    approach.shift = 39;
  } else if (base.binade == kBinadeOfOne - 1) {  // 1/2 <= |A| < 1
    approach.grows = false;
    approach.distance = kMantissaEnd - base.mantissa;
    approach.shift = 40;
  } else {
    return approach;
  }
  approach.usable =
      approach.distance < (approach.grows ? kGrowingRunDistance : kShrinkingRunDistance);
  return approach;
}

// The number of steps from magnitude p (nonzero, below 1e12) that each
// change the mantissa by the same whole amount *change, at most remaining;
// 0 when not even the first step is sure.
int64_t RunLength(const Parts& p, const Approach& a, int64_t remaining, uint64_t* change) {
  const uint64_t m = p.mantissa;
  const uint64_t md = m * a.distance;
  const uint64_t half = uint64_t{1} << (a.shift - 1);
  const uint64_t whole = md >> a.shift;
  const uint64_t rest = md & ((uint64_t{1} << a.shift) - 1);
  if (rest == half) return 0;  // a tie: left to the genuine step
  const uint64_t c = whole + (rest > half ? 1 : 0);
  if (c == 0) return 0;
  const uint64_t stride = c * a.distance;
  uint64_t steps;
  if (a.grows) {
    // (m + i c) d < (c + 1/2) 2^shift for the steps i = 0 .. steps-1.
    const uint64_t upper = (2 * c + 1) * half;
    steps = (upper - 1 - md) / stride + 1;
    // m + steps c <= 2^40 - 1: one unit inside the binade. (steps c is
    // below 2^40 + 2^21, so the test cannot overflow; the division is only
    // needed near the end of a binade.)
    if (m + steps * c > kMantissaEnd - 1) steps = (kMantissaEnd - 1 - m) / c;
    // Before each step |P| < 1e12: m + (steps-1) c < the limit's mantissa.
    if (p.binade == kLimit.binade && steps > 0 && m + (steps - 1) * c >= kLimit.mantissa) {
      steps = (kLimit.mantissa - 1 - m) / c + 1;
    }
  } else {
    // (m - i c) d > (c - 1/2) 2^shift for the steps i = 0 .. steps-1.
    const uint64_t lower = (2 * c - 1) * half;
    steps = (md - lower - 1) / stride + 1;
    // m - steps c >= 2^39 + 1: one unit inside the binade.
    if (m <= kLowestMantissa) return 0;
    if (steps * c > m - kLowestMantissa - 1) steps = (m - kLowestMantissa - 1) / c;
  }
  *change = c;
  return static_cast<int64_t>(std::min<uint64_t>(steps, static_cast<uint64_t>(remaining)));
}

// The checkpoints of the latest long products, one base each.
constexpr int64_t kCheckpointIterations = 1 << 16;
constexpr std::size_t kBasesKept = 4;

struct Checkpoint {
  int64_t done = 0;
  double p = 1.0;
};

struct LongProduct {
  uint64_t baseBits = 0;
  std::vector<Checkpoint> checkpoints;  // by done, rising
};

std::array<LongProduct, kBasesKept> longProducts;
std::size_t nextLongProduct = 0;

LongProduct* LongProductOf(uint64_t baseBits) {
  for (LongProduct& product : longProducts) {
    if (!product.checkpoints.empty() && product.baseBits == baseBits) return &product;
  }
  return nullptr;
}

// Keeps (done, p) unless a checkpoint of the base is already as far.
void KeepCheckpoint(uint64_t baseBits, int64_t done, double p, LongProduct** product) {
  if (*product == nullptr) {
    *product = &longProducts[nextLongProduct];
    nextLongProduct = (nextLongProduct + 1) % kBasesKept;
    (*product)->baseBits = baseBits;
    (*product)->checkpoints.clear();
  }
  std::vector<Checkpoint>& checkpoints = (*product)->checkpoints;
  if (checkpoints.empty() || checkpoints.back().done < done) checkpoints.push_back({done, p});
}

}  // namespace

WholePowerOutcome RaiseToWholePower(Real base, int64_t count) {
  if (count <= 0) return {Real(1), false};
  if (base.IsZero()) return {Real(), false};  // 1 * 0, then 0 for good

  const double a = base.ToDouble();
  if (std::fabs(a) == 1.0) return {(a < 0 && count % 2 == 1) ? base : Real(1), false};
  const Parts baseParts = Split(a);
  const Approach approach = ApproachOf(baseParts);

  double p = 1.0;
  int64_t done = 0;
  const uint64_t baseBits = base.Bits();
  LongProduct* longProduct = LongProductOf(baseBits);
  if (longProduct != nullptr) {
    const std::vector<Checkpoint>& checkpoints = longProduct->checkpoints;
    auto after = std::upper_bound(checkpoints.begin(), checkpoints.end(), count,
                                  [](int64_t c, const Checkpoint& k) { return c < k.done; });
    if (after != checkpoints.begin()) {
      done = std::prev(after)->done;
      p = std::prev(after)->p;
    }
  }
  int64_t iterations = 0;
  while (done < count) {
    if (++iterations % kCheckpointIterations == 0) KeepCheckpoint(baseBits, done, p, &longProduct);
    if (p == 0.0) break;  // 0 stays 0
    if (!(std::fabs(p) < 1e12)) {
      wholePowerIterations += iterations;
      return {Real(), true};
    }
    if (approach.usable) {
      Parts parts = Split(p);
      uint64_t change = 0;
      const int64_t steps = RunLength(parts, approach, count - done, &change);
      if (steps > 0) {
        const uint64_t total = static_cast<uint64_t>(steps) * change;
        parts.mantissa = approach.grows ? parts.mantissa + total : parts.mantissa - total;
        if (baseParts.negative && steps % 2 == 1) parts.negative = !parts.negative;
        p = Join(parts);
        done += steps;
        continue;
      }
    }
    p = platform::RealProduct(p, a);
    ++done;
  }
  wholePowerIterations += iterations;
  return {Real::FromDouble(p), false};
}

void ResetWholePowers() {
  wholePowerIterations = 0;
  for (LongProduct& product : longProducts) product = LongProduct();
  nextLongProduct = 0;
}

}  // namespace kurvo
