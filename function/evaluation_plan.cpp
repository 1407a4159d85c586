#include "function/evaluation_plan.h"

#include <bit>
#include <cmath>

#include "function/node_arithmetic.h"

namespace kurvo {

EvaluationPlan evaluationPlan;

namespace {

using platform::Real;

// Which slot each cell of the list stands in, by the cell's address. Entries
// of earlier plans are told apart by their generation, so nothing is
// cleared between plans.
class CellSlots {
 public:
  struct Entry {
    const Real* cell = nullptr;
    uint32_t generation = 0;
    uint16_t slot = 0;
  };

  void Start() { ++generation_; }

  // The entry of cell, made empty (slot unset) when the cell is new.
  Entry* Find(const Real* cell, bool* isNew) {
    auto hash =
        static_cast<std::size_t>(std::bit_cast<uintptr_t>(cell) * 0x9E3779B97F4A7C15u >> 52);
    for (;; hash = (hash + 1) % kSize) {
      Entry& entry = entries_[hash];
      if (entry.generation != generation_) {
        entry = Entry{cell, generation_, 0};
        *isNew = true;
        return &entry;
      }
      if (entry.cell == cell) {
        *isNew = false;
        return &entry;
      }
    }
  }

 private:
  // Twice as many entries as a plan has cells (at most two operands and a
  // result per node, plus x).
  static constexpr std::size_t kSize = 4096;
  static_assert(kSize >= 2 * (3 * kMaxPlannedNodes + 1));
  std::array<Entry, kSize> entries_;
  uint32_t generation_ = 0;
};

CellSlots cellSlots;

// Above every exponent a Real has.
constexpr uint16_t kNoLimitExponent = 256;

bool IsCode(char op) {
  switch (op) {
    case '+':
    case '*':
    case '/':
    case '^':
    case 'S':
    case 'C':
    case 'T':
    case 'L':
    case 'E':
      return true;
    default:
      return false;
  }
}

bool IsFunction(char op) { return op == 'S' || op == 'C' || op == 'T' || op == 'L' || op == 'E'; }

// A power of two within the range of Real, whose reciprocal is then a Real
// too: dividing by it is multiplying by that reciprocal, exactly.
bool IsPowerOfTwo(double value) {
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(value), &exponent);
  return fraction == 0.5 && exponent > -120 && exponent < 120;
}

class Planner {
 public:
  explicit Planner(EvaluationPlan* plan) : plan_(*plan) {}
  // False when the list is not one that CompileFunction makes.
  bool Run(const EvaluationNode* head);

 private:
  static constexpr uint16_t kNoneSlot = 1;  // the 0 of an operand that is none

  bool NewSlot(double value, bool constant, uint16_t* slot);
  bool OperandSlot(const Real* cell, uint16_t* slot);
  bool PlanNode(const EvaluationNode* node);
  PlannedStep& AddStep(StepKind kind, const EvaluationNode* node);
  bool Copy(uint16_t from, const EvaluationNode* node);
  bool Produce(StepKind kind, uint16_t a, uint16_t b, const EvaluationNode* node);
  bool IsConstant(uint16_t slot) const { return constant_[slot]; }
  bool IsConstantValue(uint16_t slot, double value) const {
    return constant_[slot] && plan_.slots[slot] == value;
  }

  EvaluationPlan& plan_;
  int slotCount_ = 0;
  // Set by NewSlot for every slot it hands out.
  std::array<bool, kMaxPlannedSlots> constant_;
  std::array<uint16_t, kMaxPlannedSlots> reads_;
  // The first node not yet covered by a step (constant nodes in between are
  // covered by the first whole walk).
  const EvaluationNode* uncovered_ = nullptr;
  uint16_t resultSlot_ = 0;  // of the node being planned
  bool failed_ = false;      // a step that always fails ends the steps
  bool haveConstantNodes_ = false;
};

bool Planner::NewSlot(double value, bool constant, uint16_t* slot) {
  if (slotCount_ >= kMaxPlannedSlots) return false;
  *slot = static_cast<uint16_t>(slotCount_++);
  plan_.slots[*slot] = value;
  constant_[*slot] = constant;
  reads_[*slot] = 0;
  return true;
}

// The slot of an operand: x, a result of an earlier node, or a cell that no
// node writes (the zero, the minus one, a numeral), which is a constant.
bool Planner::OperandSlot(const Real* cell, uint16_t* slot) {
  if (cell == nullptr) {
    *slot = kNoneSlot;
    return true;
  }
  if (cell == plan_.xCell) {
    *slot = kXSlot;
    return true;
  }
  bool isNew = false;
  CellSlots::Entry* entry = cellSlots.Find(cell, &isNew);
  if (isNew && !NewSlot(cell->ToDouble(), true, &entry->slot)) return false;
  *slot = entry->slot;
  return true;
}

PlannedStep& Planner::AddStep(StepKind kind, const EvaluationNode* node) {
  PlannedStep& step = plan_.steps[static_cast<std::size_t>(plan_.stepCount++)];
  step = PlannedStep{};
  step.kind = kind;
  step.op = node->op;
  step.cell = node->result;
  step.alsoCell = &plan_.spareCell;
  step.resume = uncovered_;
  uncovered_ = node->next;
  return step;
}

// A node whose outcome is the value in slot from, exactly.
bool Planner::Copy(uint16_t from, const EvaluationNode* node) {
  resultSlot_ = from;
  // Right after the step that makes the value (constant nodes between do
  // not count): that step writes this node's cell as well.
  if (plan_.stepCount > 0) {
    PlannedStep& last = plan_.steps[static_cast<std::size_t>(plan_.stepCount - 1)];
    if (last.out == from && last.alsoCell == &plan_.spareCell && last.kind != StepKind::kFail) {
      last.alsoCell = node->result;
      uncovered_ = node->next;
      return true;
    }
  }
  PlannedStep& step = AddStep(StepKind::kCopy, node);
  step.a = from;
  step.out = from;
  return true;
}

bool Planner::Produce(StepKind kind, uint16_t a, uint16_t b, const EvaluationNode* node) {
  if (!NewSlot(0, false, &resultSlot_)) return false;
  PlannedStep& step = AddStep(kind, node);
  step.a = a;
  step.b = b;
  step.out = resultSlot_;
  return true;
}

bool Planner::PlanNode(const EvaluationNode* node) {
  const char op = node->op;
  if (!IsCode(op) || node->result == nullptr || node->result == plan_.xCell) return false;
  if (node->right == nullptr || (node->left == nullptr) != IsFunction(op)) return false;
  uint16_t a = kNoneSlot;
  uint16_t b = kNoneSlot;
  if (!OperandSlot(node->left, &a) || !OperandSlot(node->right, &b)) return false;
  ++reads_[a];
  ++reads_[b];

  // The result cell must be new: a cell that two nodes write, or that a
  // node reads before another writes it, is not in a compiled list.
  bool isNew = false;
  CellSlots::Entry* result = cellSlots.Find(node->result, &isNew);
  if (!isNew) return false;

  if (failed_) {
    // Never reached by the steps; planned only to check the list.
    return NewSlot(0, false, &result->slot);
  }

  const double av = plan_.slots[a];
  const double bv = plan_.slots[b];
  if ((IsConstant(a) && !WithinOperandLimit(av)) || (IsConstant(b) && !WithinOperandLimit(bv))) {
    AddStep(StepKind::kFail, node);
    failed_ = true;
    return NewSlot(0, false, &result->slot);
  }
  if (IsConstant(a) && IsConstant(b)) {
    double outcome = 0;
    if (ApplyOperation(op, av, bv, &outcome)) {
      haveConstantNodes_ = true;
      return NewSlot(outcome, true, &result->slot);
    }
    AddStep(StepKind::kFail, node);
    failed_ = true;
    return NewSlot(0, false, &result->slot);
  }

  // Every operand that is not a constant is x, tested once per evaluation,
  // or an outcome, tested by the step that makes it: the operand limit
  // needs no test here.
  bool ok = true;
  switch (op) {
    case '+':
      if (IsConstantValue(a, 0)) {
        ok = Copy(b, node);
      } else if (IsConstantValue(b, 0)) {
        ok = Copy(a, node);
      } else {
        ok = Produce(StepKind::kSum, a, b, node);
      }
      break;
    case '*':
      if (IsConstantValue(a, 1)) {
        ok = Copy(b, node);
      } else if (IsConstantValue(b, 1)) {
        ok = Copy(a, node);
      } else if (IsConstantValue(a, -1)) {
        ok = Produce(StepKind::kNegate, b, b, node);
      } else if (IsConstantValue(b, -1)) {
        ok = Produce(StepKind::kNegate, a, a, node);
      } else {
        ok = Produce(StepKind::kProduct, a, b, node);
      }
      break;
    case '/':
      if (!IsConstant(b)) {
        ok = Produce(StepKind::kQuotient, a, b, node);
      } else if (!(std::fabs(bv) >= kSmallLimit)) {
        AddStep(StepKind::kFail, node);
        failed_ = true;
        ok = NewSlot(0, false, &resultSlot_);
      } else if (IsPowerOfTwo(bv)) {
        uint16_t reciprocal = 0;
        ok = NewSlot(1 / bv, true, &reciprocal) && Produce(StepKind::kProduct, a, reciprocal, node);
      } else {
        ok = Produce(StepKind::kQuotientByConstant, a, b, node);
      }
      break;
    case '^': {
      const auto whole = static_cast<int64_t>(bv);
      if (IsConstant(b) && static_cast<double>(whole) == bv) {
        const int64_t count = whole < 0 ? -whole : whole;
        if (whole == 1) {
          ok = Copy(a, node);  // 1 * a is a
        } else if (whole == 2) {
          ok = Produce(StepKind::kSquare, a, a, node);
        } else if (Produce(StepKind::kWholePower, a, b, node)) {
          PlannedStep& step = plan_.steps[static_cast<std::size_t>(plan_.stepCount - 1)];
          step.count = count;
          step.negativeExponent = whole < 0;
        } else {
          ok = false;
        }
      } else {
        ok = Produce(StepKind::kOperation, a, b, node);
      }
      break;
    }
    case 'S':
      ok = Produce(StepKind::kSin, b, b, node);
      break;
    case 'C':
      ok = Produce(StepKind::kCos, b, b, node);
      break;
    case 'L':
      ok = Produce(StepKind::kLn, b, b, node);
      break;
    case 'E':
      ok = Produce(StepKind::kExponential, b, b, node);
      break;
    default:  // 'T'
      ok = Produce(StepKind::kOperation, a, b, node);
      break;
  }
  result->slot = resultSlot_;
  return ok;
}

bool Planner::Run(const EvaluationNode* head) {
  cellSlots.Start();
  uint16_t slot = 0;
  NewSlot(0, false, &slot);  // kXSlot
  NewSlot(0, true, &slot);   // kNoneSlot
  uncovered_ = head;

  int nodeCount = 0;
  uint16_t finalSlot = 0;
  for (const EvaluationNode* node = head; node != nullptr && node->op != ' '; node = node->next) {
    if (nodeCount++ == kMaxPlannedNodes || !PlanNode(node)) return false;
    bool isNew = false;
    finalSlot = cellSlots.Find(node->result, &isNew)->slot;
  }
  if (nodeCount == 0) return false;

  if (!failed_) {
    if (IsConstant(finalSlot)) {
      plan_.finalConstantBits = Real::FromExactDouble(plan_.slots[finalSlot]).Bits();
    } else if (plan_.stepCount == 0 ||
               plan_.steps[static_cast<std::size_t>(plan_.stepCount - 1)].out != finalSlot) {
      return false;  // the last step must make the value of the whole text
    }
  }
  for (int i = 0; i < plan_.stepCount; ++i) {
    PlannedStep& step = plan_.steps[static_cast<std::size_t>(i)];
    step.limitExponent = reads_[step.out] > 0 ? kOperandLimitExponent : kNoLimitExponent;
  }
  plan_.stepsEnd = plan_.steps.data() + plan_.stepCount;
  plan_.readsX = reads_[kXSlot] > 0;
  plan_.constantCellsWritten = !haveConstantNodes_;
  return true;
}

uint16_t XLimitExponent(const EvaluationPlan& plan) {
  return plan.readsX ? kOperandLimitExponent : kNoLimitExponent;
}

}  // namespace

void PlanEvaluation(const EvaluationNode* head, Real* xCell) {
  EvaluationPlan& plan = evaluationPlan;
  plan.head = head;
  plan.xCell = xCell;
  plan.usable = false;
  plan.stepCount = 0;
  plan.finalConstantBits = 0;
  plan.constantCellsWritten = false;
  plan.xLimitExponent = 0;
  Planner planner(&plan);
  plan.usable = xCell != nullptr && planner.Run(head);
  if (plan.Ready()) plan.xLimitExponent = XLimitExponent(plan);
}

void NoteConstantCellsWritten() {
  EvaluationPlan& plan = evaluationPlan;
  if (!plan.usable || plan.constantCellsWritten) return;
  plan.constantCellsWritten = true;
  plan.xLimitExponent = XLimitExponent(plan);
}

void ResetEvaluationPlan() {
  evaluationPlan.head = nullptr;
  evaluationPlan.xCell = nullptr;
  evaluationPlan.usable = false;
  evaluationPlan.constantCellsWritten = false;
  evaluationPlan.xLimitExponent = 0;
  evaluationPlan.stepCount = 0;
}

}  // namespace kurvo
