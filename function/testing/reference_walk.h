// The evaluation rule done the plain way, for tests and fuzz targets: a copy
// of a Compiled function with cells of its own, walked node by node with the
// operators of Real (where the evaluator uses the unpacked forms on doubles),
// with every whole power multiplied out step by step (where the evaluator
// takes RaiseToWholePower's shortcuts for long ones). The evaluator must
// match it bit for bit, in the value it returns and in every cell it leaves
// behind.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "function/compiler.h"
#include "platform/real.h"

namespace kurvo::test_support {

class ReferenceWalk {
 public:
  // What a whole power of more than stepwiseLimit steps does: kShortcut
  // takes its product from RaiseToWholePower (which whole_power_test holds
  // to the stepwise loop), kGiveUp leaves the evaluation unworked.
  enum class LongPowers { kShortcut, kGiveUp };

  explicit ReferenceWalk(const CompiledFunction& function, int64_t stepwiseLimit = 100000,
                         LongPowers longPowers = LongPowers::kShortcut);

  // F(x) at the given Scale in *value; false only when a whole power was too
  // long with LongPowers::kGiveUp (the cells then hold a part of the walk).
  bool Evaluate(platform::Real x, int16_t scale, platform::Real* value);

  // Each cell of function (the X cell and the result cells, by position in
  // the list) that differs from the copy's, described; empty when none.
  std::vector<std::string> CellDifferences(const CompiledFunction& function) const;

 private:
  struct Node {
    char op;
    int left;  // index into cells_, -1 for none
    int right;
    int result;
  };
  enum class PowerOutcome { kValue, kFailed, kTooLong };

  int CellOf(const platform::Real* cell);
  PowerOutcome Power(platform::Real a, platform::Real b, platform::Real* outcome) const;

  // The stepwise products already multiplied out, by base bits and count.
  struct Product {
    bool failed;
    platform::Real p;
  };
  mutable std::map<std::pair<uint64_t, int64_t>, Product> products_;
  int64_t stepwiseLimit_;
  LongPowers longPowers_;
  std::vector<Node> nodes_;
  std::vector<const platform::Real*> originalResults_;
  std::vector<platform::Real> cells_;
  std::map<const platform::Real*, int> index_;
  int x_ = -1;
};

// A Real's value with all the digits of its double, for messages.
std::string Describe(platform::Real value);

}  // namespace kurvo::test_support
