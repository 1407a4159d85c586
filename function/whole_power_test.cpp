#include "function/whole_power.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace kurvo {
namespace {

using platform::Real;

// The stepwise rule, every step run. A Real converts to double exactly, so
// the magnitude test may be done in double.
WholePowerOutcome Stepwise(Real base, int64_t count) {
  Real p(1);
  for (int64_t i = 0; i < count; ++i) {
    if (!(std::fabs(p.ToDouble()) < 1e12)) return {p, true};
    p = p * base;
  }
  return {p, false};
}

bool SameBits(Real a, Real b) { return std::memcmp(a.bytes(), b.bytes(), 6) == 0; }

// 1 + k units of the last place of 1 (k may be negative: below 1 a unit is
// half as large).
Real NearOne(int64_t k) {
  return Real::FromDouble(k >= 0 ? 1.0 + std::ldexp(static_cast<double>(k), -39)
                                 : 1.0 + std::ldexp(static_cast<double>(k), -40));
}

void ExpectStepwise(Real base, int64_t count) {
  SCOPED_TRACE(testing::Message() << "base " << base.ToDouble() << " count " << count);
  const WholePowerOutcome fast = RaiseToWholePower(base, count);
  const WholePowerOutcome slow = Stepwise(base, count);
  ASSERT_EQ(fast.failed, slow.failed);
  if (!slow.failed) {
    ASSERT_TRUE(SameBits(fast.product, slow.product))
        << fast.product.ToDouble() << " instead of " << slow.product.ToDouble();
  }
}

TEST(WholePowerTest, MatchesTheStepwiseRuleBitForBit) {
  const Real bases[] = {
      NearOne(1),
      NearOne(2),
      NearOne(3),
      NearOne(1000),
      NearOne(65535),
      NearOne(1 << 19),
      NearOne((1 << 20) - 1),
      NearOne(1 << 20),
      NearOne(-1),
      NearOne(-2),
      NearOne(-777),
      NearOne(-(1 << 19)),
      NearOne(-(1 << 20)),
      NearOne(-((int64_t{1} << 39) - 1)),
      -NearOne(5),
      -NearOne(-5),
      -NearOne(123457),
      Real::FromDouble(1.0001),
      Real::FromDouble(0.9999),
      Real::FromDouble(1.5),
      Real::FromDouble(0.75),
      Real::FromDouble(-0.5),
      Real(2),
      Real(-3),
      Real::FromDouble(1e-6),
      Real::FromDouble(1e11),
      Real::FromDouble(0.1),
  };
  const int64_t counts[] = {0, 1, 2, 3, 17, 1000, 65536, 1000003};
  for (const Real& base : bases) {
    for (int64_t count : counts) ExpectStepwise(base, count);
  }
}

TEST(WholePowerTest, RandomBasesCloseToOne) {
  std::mt19937_64 random(20240601);
  for (int i = 0; i < 200; ++i) {
    const int64_t distance = static_cast<int64_t>(random() % (uint64_t{1} << 21)) + 1;
    Real base = NearOne((random() & 1) != 0 ? distance : -distance);
    if ((random() & 1) != 0) base = -base;
    ExpectStepwise(base, static_cast<int64_t>(random() % 200000) + 1);
  }
}

TEST(WholePowerTest, LongRunsAcrossStepChangesAndBinades) {
  const struct {
    Real base;
    int64_t count;
  } runs[] = {
      {NearOne(1), 30000000},            // one long run
      {NearOne(-1), 30000000},           // one long run downwards
      {NearOne(200), 30000000},          // a few changes of the step
      {-NearOne(-300), 30000000},        // the same downwards, alternating sign
      {NearOne(4000), 30000000},         // many changes of the step
      {NearOne(1 << 17), 10000000},      // several binades upwards
      {-NearOne(-(1 << 18)), 10000000},  // several binades downwards
  };
  for (const auto& run : runs) ExpectStepwise(run.base, run.count);
}

TEST(WholePowerTest, RunsStopAtTheLimit) {
  const Real bases[] = {NearOne((1 << 20) - 3), -NearOne((1 << 20) - 1)};
  for (const Real& base : bases) {
    SCOPED_TRACE(testing::Message() << "base " << base.ToDouble());
    // One stepwise pass: the step before which |P| first reaches 1e12, and
    // P after the two steps before it.
    Real before(1), p(1);
    int64_t steps = 0;
    while (std::fabs(p.ToDouble()) < 1e12) {
      before = p;
      p = p * base;
      ++steps;
    }
    EXPECT_TRUE(SameBits(RaiseToWholePower(base, steps - 1).product, before));
    const WholePowerOutcome last = RaiseToWholePower(base, steps);
    EXPECT_FALSE(last.failed);
    EXPECT_TRUE(SameBits(last.product, p));
    EXPECT_TRUE(RaiseToWholePower(base, steps + 1).failed);
  }
}

TEST(WholePowerTest, RunsDownToZero) {
  const Real base = NearOne(-((1 << 20) - 1));
  Real before(1), p(1);
  int64_t steps = 0;
  while (!p.IsZero()) {
    before = p;
    p = p * base;
    ++steps;
  }
  EXPECT_TRUE(SameBits(RaiseToWholePower(base, steps - 1).product, before));
  EXPECT_TRUE(RaiseToWholePower(base, steps).product.IsZero());
}

// A plot raises one base to a long count at every point: each must resume
// from where the longest so far got to, not start again from the first
// step, and still give what the stepwise rule gives.
TEST(WholePowerTest, LongPowersOfOneBaseResumeWhereTheLastGotTo) {
  const Real base = NearOne(1 << 18);  // about 10^7 iterations up to 1e12
  const int64_t longest = 60000000;
  ResetWholePowers();
  const WholePowerOutcome alone = RaiseToWholePower(base, longest);
  const int64_t iterationsAlone = wholePowerIterations;
  ASSERT_GT(iterationsAlone, 1000000);

  std::vector<int64_t> counts;
  for (int point = 0; point <= 550; ++point) counts.push_back(longest / 550 * point);
  std::vector<int64_t> shuffled = counts;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937_64(7));
  for (const std::vector<int64_t>* order : {&counts, &shuffled}) {
    std::vector<WholePowerOutcome> resumed;
    ResetWholePowers();
    for (int64_t count : *order) resumed.push_back(RaiseToWholePower(base, count));
    // Before, every point started from the first step: about 280 times
    // the iterations of the longest alone.
    EXPECT_LT(wholePowerIterations, 3 * iterationsAlone);
    for (std::size_t i = 0; i < order->size(); i += 25) {
      ResetWholePowers();
      const WholePowerOutcome fresh = RaiseToWholePower(base, (*order)[i]);
      ASSERT_EQ(resumed[i].failed, fresh.failed) << (*order)[i];
      if (!fresh.failed) {
        ASSERT_TRUE(SameBits(resumed[i].product, fresh.product)) << (*order)[i];
      }
    }
  }
  ResetWholePowers();
  EXPECT_EQ(RaiseToWholePower(base, longest).failed, alone.failed);

  // Resumed across checkpoints, against every step run.
  const Real shrinking = -NearOne(-(1 << 19));
  ResetWholePowers();
  RaiseToWholePower(shrinking, 1000000);
  for (int64_t count : {999999, 654321, 131073, 65537, 65536, 65535, 17, 1000000, 1000001}) {
    ExpectStepwise(shrinking, count);
  }
  ResetWholePowers();
}

TEST(WholePowerTest, FixedPointsAndTheLimitOfLongPowers) {
  const int64_t longest = 999999999999;
  EXPECT_EQ(RaiseToWholePower(Real(-1), 40001).product.ToDouble(), -1.0);
  EXPECT_EQ(RaiseToWholePower(Real(-1), longest).product.ToDouble(), -1.0);
  EXPECT_EQ(RaiseToWholePower(Real(-1), longest - 1).product.ToDouble(), 1.0);
  EXPECT_EQ(RaiseToWholePower(Real(1), longest).product.ToDouble(), 1.0);
  EXPECT_TRUE(RaiseToWholePower(Real(), longest).product.IsZero());
  EXPECT_EQ(RaiseToWholePower(Real(), 0).product.ToDouble(), 1.0);
  EXPECT_TRUE(RaiseToWholePower(Real::FromDouble(0.5), 2000).product.IsZero());
  EXPECT_TRUE(RaiseToWholePower(Real::FromDouble(-0.5), longest).product.IsZero());
  EXPECT_TRUE(RaiseToWholePower(Real(2), longest).failed);
  // Close to 1 the product needs about 10^10 or 10^11 steps to reach 0 or
  // 1e12, which the runs cover.
  EXPECT_TRUE(RaiseToWholePower(NearOne(-1024), longest).product.IsZero());
  EXPECT_TRUE(RaiseToWholePower(NearOne(512), longest).failed);
  // The closest base above 1 grows by a unit or two of the last place per
  // step: 10^12 steps stay far below the limit.
  const WholePowerOutcome slowest = RaiseToWholePower(NearOne(1), longest);
  EXPECT_FALSE(slowest.failed);
  EXPECT_GT(slowest.product.ToDouble(), 2.0);
  EXPECT_LT(slowest.product.ToDouble(), 1e6);
}

}  // namespace
}  // namespace kurvo
