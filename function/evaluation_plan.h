// The evaluator's own compact form of the Compiled function, prepared once
// per compile: the nodes that depend on x as steps over an array of doubles
// that hold Real values exactly. The list and its cells stay as they are;
// the evaluator still writes every cell that the list says it writes.
#pragma once

#include <array>
#include <cstdint>

#include "function/compiler.h"
#include "platform/real.h"

namespace kurvo {

// A compiled text of 255 characters makes at most one node per operator
// plus one per minus sign, and the 0 + in front: well below these.
constexpr int kMaxPlannedNodes = 512;
constexpr int kMaxPlannedSlots = 4 * kMaxPlannedNodes;

constexpr uint16_t kXSlot = 0;

enum class StepKind : uint8_t {
  kSum,
  kProduct,
  kQuotient,            // the divisor's guard is tested
  kQuotientByConstant,  // a divisor that passes its guard
  kSquare,              // a^2, the two steps of the power loop
  kWholePower,          // a^count, inverted for a negative exponent
  kOperation,           // op through ApplyOperation: other powers, Tan
  kSin,
  kCos,
  kLn,
  kExponential,
  kCopy,    // 0 + a, 1 * a, a^1: a itself
  kNegate,  // -1 * a
  kFail,    // a node that fails whenever it is reached
};

struct PlannedStep {
  StepKind kind = StepKind::kFail;
  char op = ' ';                  // kOperation
  bool negativeExponent = false;  // kWholePower
  uint16_t a = 0;                 // operand slots (b: the right operand)
  uint16_t b = 0;
  uint16_t out = 0;  // the slot that takes the outcome
  // A later node reads the outcome: its operand limit is tested where the
  // value is made. The outcome's Real exponent is tested against
  // kOperandLimitExponent then, and against 256 (never reached) when no
  // node reads the outcome.
  uint16_t limitExponent = 0;
  int64_t count = 0;                   // kWholePower
  platform::Real* cell = nullptr;      // the node's result cell
  platform::Real* alsoCell = nullptr;  // a folded 0 + outcome node's cell, or spareCell
  // The first node whose cell this step writes or that comes after the
  // previous step: when any guard of the step trips, the node-by-node walk
  // takes over there (nothing of the step has been written yet).
  const EvaluationNode* resume = nullptr;
};

struct EvaluationPlan {
  const EvaluationNode* head = nullptr;  // the list planned
  platform::Real* xCell = nullptr;
  // False: the list is evaluated node by node on its cells every time (a
  // list the planner does not take, or one with no node).
  bool usable = false;
  // Nodes whose operands are all constants are done at planning and have no
  // step; their cells get their values from the first evaluation that walks
  // the whole list, and keep them. Until then every evaluation walks.
  bool constantCellsWritten = false;
  bool Ready() const { return usable && constantCellsWritten; }
  bool readsX = false;  // some node reads x: |x| must be below the operand limit
  // The steps run at once only for an x whose Real exponent is below this:
  // kOperandLimitExponent when a node reads x, 256 when none does, and 0
  // while the steps may not run (the plan is not usable, or the constant
  // cells are not written yet). Any other x is looked at in full.
  uint16_t xLimitExponent = 0;
  // The value of the whole text as the Real's bits when it is a constant,
  // which no step makes.
  uint64_t finalConstantBits = 0;
  int stepCount = 0;
  std::array<PlannedStep, kMaxPlannedNodes> steps;
  const PlannedStep* stepsEnd = nullptr;       // steps + stepCount
  std::array<double, kMaxPlannedSlots> slots;  // x, the constants, the outcomes
  platform::Real spareCell;                    // written where a step has no second cell
};

extern EvaluationPlan evaluationPlan;

// Plans the list at head with its X cell; CompileFunction calls it, and the
// evaluator calls it for any other list it is given.
void PlanEvaluation(const EvaluationNode* head, platform::Real* xCell);

// The evaluator has walked the whole list of the plan: every constant cell
// holds its value, and the steps may run from now on.
void NoteConstantCellsWritten();

void ResetEvaluationPlan();

}  // namespace kurvo
