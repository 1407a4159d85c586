#include "function/evaluator.h"

#include <cmath>

#include "display/draw.h"
#include "function/evaluation_plan.h"
#include "function/node_arithmetic.h"
#include "graph/scale.h"

namespace kurvo {

namespace {

using platform::Real;

Real FailureValue() { return Real(2 * static_cast<int>(scale)); }

// The walk as the design gives it: node by node from node to the end node,
// reading and writing the cells. Sets *completed when no guard tripped.
Real Walk(const EvaluationNode* node, bool* completed) {
  const Real* last = nullptr;
  for (; node != nullptr && node->op != ' '; node = node->next) {
    const double a = node->left != nullptr ? node->left->ToDouble() : 0.0;
    const double b = node->right != nullptr ? node->right->ToDouble() : 0.0;
    double outcome;
    if (!WithinOperandLimit(a) || !WithinOperandLimit(b) ||
        !ApplyOperation(node->op, a, b, &outcome)) {
      return FailureValue();
    }
    *node->result = Real::FromExactDouble(outcome);
    last = node->result;
  }
  if (last == nullptr) return FailureValue();
  *completed = true;
  return *last;
}

// A guard of step tripped before it wrote anything: the cells hold what the
// walk would have left in them up to there, so the walk goes on from there.
[[gnu::noinline]] Real Resume(const PlannedStep* step) {
  bool completed = false;
  return Walk(step->resume, &completed);
}

// Every operand is x (tested before), a constant (tested by the planner) or
// an outcome (tested by the step that makes it), so the steps test only
// their own guards.
// Returns the bits of the Real (Real::Bits): a Real built in the loop would
// make its way out through memory.
[[gnu::always_inline]] inline uint64_t RunSteps(EvaluationPlan& plan, double x) {
  using platform::RealPair;
  double* const slots = plan.slots.data();
  slots[kXSlot] = x;
  uint64_t value = plan.finalConstantBits;
  const PlannedStep* const end = plan.stepsEnd;
  for (const PlannedStep* step = plan.steps.data(); step != end; ++step) {
    const double a = slots[step->a];
    const double b = slots[step->b];
    RealPair outcome;
    switch (step->kind) {
      case StepKind::kSum:
        outcome = platform::RealSumPair(a, b);
        break;
      case StepKind::kProduct:
        outcome = platform::RealProductPair(a, b);
        break;
      case StepKind::kQuotient:
        if (!(std::fabs(b) >= kSmallLimit)) return Resume(step).Bits();
        outcome = platform::RealQuotientPair(a, b);
        break;
      case StepKind::kQuotientByConstant:
        outcome = platform::RealQuotientPair(a, b);
        break;
      case StepKind::kSquare:
        outcome = platform::RealProductPair(a, a);
        break;
      case StepKind::kWholePower: {
        double power;
        if (!RaiseToWholeNumber(a, step->count, step->negativeExponent, &power)) {
          return Resume(step).Bits();
        }
        outcome = platform::ExactRealPair(power);
        break;
      }
      case StepKind::kOperation: {
        double result;
        if (!ApplyOperation(step->op, a, b, &result)) return Resume(step).Bits();
        outcome = platform::ExactRealPair(result);
        break;
      }
      case StepKind::kSin:
        outcome = platform::RealSinPair(a);
        break;
      case StepKind::kCos:
        outcome = platform::RealCosPair(a);
        break;
      case StepKind::kLn:
        if (!(a > 0)) return Resume(step).Bits();
        outcome = platform::RealLnPair(a);
        break;
      case StepKind::kExponential:
        if (a > kExponentialCeiling) return Resume(step).Bits();
        outcome = a < kExponentialFloor ? RealPair{0.0, 0} : platform::RealExpPair(a);
        break;
      case StepKind::kCopy:
        outcome = platform::ExactRealPair(a);
        break;
      case StepKind::kNegate:
        outcome = platform::ExactRealPair(-a);
        break;
      case StepKind::kFail:
        return Resume(step).Bits();
      default:
        __builtin_unreachable();  // the planner makes only the kinds above
    }
    if ((outcome.bits & 0xFF) >= step->limitExponent) [[unlikely]] {
      if (!WithinOperandLimit(outcome.value)) return Resume(step).Bits();
    }
    slots[step->out] = outcome.value;
    value = outcome.bits;
    step->cell->SetBits(value);
    step->alsoCell->SetBits(value);
  }
  return value;
}

// Everything but the steps of a ready plan: a list not planned yet, a plan
// whose constant cells are not written yet, one that is not usable, and an
// x at or over the operand limit.
[[gnu::noinline]] Real EvaluateOtherwise(const EvaluationNode* head, Real x) {
  Real* const xCell = compiledFunction.xCell;
  if (xCell != nullptr) *xCell = x;
  if (head != evaluationPlan.head) PlanEvaluation(head, xCell);
  if (evaluationPlan.Ready() && (!evaluationPlan.readsX || WithinOperandLimit(x.ToDouble()))) {
    return Real::FromBits(RunSteps(evaluationPlan, x.ToDouble()));
  }
  bool completed = false;
  const Real value = Walk(head, &completed);
  if (completed) NoteConstantCellsWritten();
  return value;
}

}  // namespace

Real EvaluateFunction(const EvaluationNode* head, Real x) {
  // x as bits first: taken before the call, it stays in a register.
  const uint64_t xBits = x.Bits();
  SetTextCursor(1, 1);
  EvaluationPlan& plan = evaluationPlan;
  if (head != plan.head || (xBits & 0xFF) >= plan.xLimitExponent) [[unlikely]]
    return EvaluateOtherwise(head, Real::FromBits(xBits));
  plan.xCell->SetBits(xBits);
  return Real::FromBits(RunSteps(plan, Real::FromBits(xBits).ToDouble()));
}

}  // namespace kurvo
