/*
 * Flattens a compiled list into nodes that address one private cell array by index, then evaluates
 * that array with plain Real operators. Cells persist between evaluations, so a comparison means
 * something only after the walk and the evaluator have run the same sequence of X values and
 * scales. Products of whole powers are cached across evaluations as well.
 */
#include "function/testing/reference_walk.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "function/whole_power.h"

namespace kurvo::test_support {

using platform::Real;

namespace {

bool SameBits(Real a, Real b) { return std::memcmp(a.bytes(), b.bytes(), 6) == 0; }

}  // namespace

// Seventeen significant digits tell any two different doubles apart, so unequal values never print
// alike.
std::string Describe(Real value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value.ToDouble());
  return text;
}

ReferenceWalk::ReferenceWalk(const CompiledFunction& function, int64_t stepwiseLimit,
                             LongPowers longPowers)
    : stepwiseLimit_(stepwiseLimit), longPowers_(longPowers) {
  // The list ends at a null link or at a node whose op is a blank; that node is not copied.
  for (const EvaluationNode* node = function.head; node != nullptr && node->op != ' ';
       node = node->next) {
    nodes_.push_back({node->op, CellOf(node->left), CellOf(node->right), CellOf(node->result)});
    // These pointers lead into the compiled function's own cells, which must stay alive until
    // CellDifferences has read them.
    originalResults_.push_back(node->result);
  }
  // If a node already reads X, this yields the index that node holds, so storing x there in
  // Evaluate reaches it.
  x_ = CellOf(function.xCell);
}

bool ReferenceWalk::Evaluate(Real x, int16_t scale, Real* value) {
  const Real failure = Real(2 * scale);
  cells_[static_cast<std::size_t>(x_)] = x;
  const Real limit = Real::FromDouble(1e12);
  const Real small = Real::FromDouble(1e-12);
  // Starts as zero, which is the value of an empty list.
  Real last;
  for (const Node& node : nodes_) {
    const Real a = node.left < 0 ? Real() : cells_[static_cast<std::size_t>(node.left)];
    const Real b = node.right < 0 ? Real() : cells_[static_cast<std::size_t>(node.right)];
    *value = failure;
    // *value already holds twice the scale, so a bare return true from here on reports failure.
    // Earlier nodes keep their new results; this node and later ones keep their old cells.
    if (!(platform::Abs(a) < limit) || !(platform::Abs(b) < limit)) return true;
    Real outcome;
    switch (node.op) {
      case '+':
        outcome = a + b;
        break;
      case '*':
        outcome = a * b;
        break;
      case '/':
        if (platform::Abs(b) < small) return true;
        outcome = a / b;
        break;
      case '^':
        switch (Power(a, b, &outcome)) {
          case PowerOutcome::kValue:
            break;
          case PowerOutcome::kFailed:
            return true;
          case PowerOutcome::kTooLong:
            return false;
        }
        break;
      case 'S':
        outcome = platform::Sin(b);
        break;
      case 'C':
        outcome = platform::Cos(b);
        break;
      case 'T':
        if (platform::Cos(b) == Real()) return true;
        outcome = platform::Sin(b) / platform::Cos(b);
        break;
      case 'L':
        if (b <= Real()) return true;
        outcome = platform::Ln(b);
        break;
      case 'E':
        // The ends differ: 28 itself is computed and anything above fails, while anything below
        // -10 gives 0 without failing.
        if (b > Real(28)) return true;
        outcome = b < Real(-10) ? Real() : platform::Exp(b);
        break;
      default:
        // The compiler makes only the codes above: a list with another one
        // is a fault in the compiler or in the test.
        std::fprintf(stderr, "ReferenceWalk: node with op '%c'\n", node.op);
        std::abort();
    }
    cells_[static_cast<std::size_t>(node.result)] = outcome;
    last = outcome;
  }
  *value = last;
  return true;
}

std::vector<std::string> ReferenceWalk::CellDifferences(const CompiledFunction& function) const {
  std::vector<std::string> differences;
  const Real mineX = cells_[static_cast<std::size_t>(x_)];
  if (!SameBits(*function.xCell, mineX)) {
    differences.push_back("the X cell holds " + Describe(*function.xCell) + ", the walk leaves " +
                          Describe(mineX));
  }
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    const Real mine = cells_[static_cast<std::size_t>(nodes_[i].result)];
    // originalResults_ runs parallel to nodes_, so index i names the same node in both.
    if (!SameBits(*originalResults_[i], mine)) {
      differences.push_back("cell of node " + std::to_string(i + 1) + " holds " +
                            Describe(*originalResults_[i]) + ", the walk leaves " + Describe(mine));
    }
  }
  return differences;
}

int ReferenceWalk::CellOf(const Real* cell) {
  if (cell == nullptr) return -1;
  const auto found = index_.find(cell);
  if (found != index_.end()) return found->second;
  // The value is copied at construction, which is how constants that no node writes enter the
  // walk.
  cells_.push_back(*cell);
  const int index = static_cast<int>(cells_.size() - 1);
  index_[cell] = index;
  return index;
}

// The power steps: P := 1, n := |B| multiplications with the magnitude
// test, then 1 / P for a negative B; e^(ln A x B) otherwise.
ReferenceWalk::PowerOutcome ReferenceWalk::Power(Real a, Real b, Real* outcome) const {
  const Real limit = Real::FromDouble(1e12);
  const Real small = Real::FromDouble(1e-12);
  // Zero counts as whole, so 0^0 runs no steps and gives 1.
  if (b == platform::Int(b)) {
    const auto count = static_cast<int64_t>(std::fabs(b.ToDouble()));
    Real p(1);
    if (count <= stepwiseLimit_) {
      // The count is a magnitude, so A^3 and A^-3 share an entry; failed products are kept too.
      const auto key = std::make_pair(a.Bits(), count);
      auto known = products_.find(key);
      if (known == products_.end()) {
        Product product{false, Real(1)};
        for (int64_t i = 0; i < count && !product.failed; ++i) {
          // Tested before each multiplication, not after: 1e6 squared returns 1e12, and only a
          // third step fails.
          if (!(platform::Abs(product.p) < limit)) {
            product.failed = true;
          } else {
            product.p = product.p * a;
          }
        }
        known = products_.emplace(key, product).first;
      }
      if (known->second.failed) return PowerOutcome::kFailed;
      p = known->second.p;
    } else if (longPowers_ == LongPowers::kGiveUp) {
      return PowerOutcome::kTooLong;
    } else {
      const WholePowerOutcome power = RaiseToWholePower(a, count);
      if (power.failed) return PowerOutcome::kFailed;
      p = power.product;
    }
    if (b >= Real()) {
      *outcome = p;
      return PowerOutcome::kValue;
    }
    // Also keeps zero from being inverted: 0^-1 has P = 0 and fails here.
    if (!(platform::Abs(p) > small)) return PowerOutcome::kFailed;
    *outcome = Real(1) / p;
    return PowerOutcome::kValue;
  }
  if (a <= small) return PowerOutcome::kFailed;
  const Real t = platform::Ln(a) * b;
  // Bounded on both sides, so t = -30 fails here, whereas an 'E' node given -30 yields 0.
  if (!(platform::Abs(t) < Real(28))) return PowerOutcome::kFailed;
  *outcome = platform::Exp(t);
  return PowerOutcome::kValue;
}

}  // namespace kurvo::test_support
