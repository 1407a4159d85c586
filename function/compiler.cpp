#include "function/compiler.h"

#include <array>
#include <cstddef>
#include <new>

#include "editor/function_text.h"
#include "platform/heap.h"
#include "platform/real.h"

namespace kurvo {

CompiledFunction compiledFunction;
bool compileOk = false;
bool usesX = false;

namespace {

using platform::Real;

// The cells and nodes of a compile outlive it: they are the Compiled
// function. They are handed back all at once when the next compile starts,
// by releasing the heap to the mark taken when this one started.
bool haveCompileMark = false;
platform::HeapMark compileMark;

struct OperatorEntry {
  char op;
  OperatorEntry* below;
};

struct OperandEntry {
  Real* cell;  // none in the bottom marker
  OperandEntry* below;
};

constexpr char kBottomOperator = ' ';

bool IsNumeralCharacter(char c) { return (c >= '0' && c <= '9') || c == '.'; }

bool IsFunctionCode(char c) { return c == 'S' || c == 'C' || c == 'T' || c == 'L' || c == 'E'; }

// The run time's UpCase: only the letters a to z change.
char UpCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

template <typename T>
T* NewBlock() {
  return new (platform::HeapAllocate(sizeof(T))) T();
}

template <typename T>
void ReleaseBlock(T* block) {
  block->~T();
  platform::HeapRelease(block, sizeof(T));
}

// Everything one compile works with. The text is the compiler's own copy.
class Compiler {
 public:
  explicit Compiler(std::string_view text);
  void Run();

 private:
  Real* NewCell(Real value);
  void PushOperator(char op);
  char TopOperator() const { return operators_->op; }
  void PopOperator();
  void PushOperand(Real* cell);
  Real* PopOperand();
  void Emit();
  void EmitWhileTopIsNot(std::string_view stoppers);
  void ReleaseStacks();

  void ScanOneCharacter();
  void HandleNumeralCharacter();
  void HandleMinus();
  void HandleCloseParenthesis();
  void HandleFunctionLetter();
  void FinishText();

  // 1-based, as the Text position counts.
  char At(int position) const { return text_[static_cast<std::size_t>(position - 1)]; }

  std::array<char, 255> text_{};
  int length_ = 0;

  char current_ = ' ';
  char previous_ = ' ';
  char next_ = ' ';
  char previousNonBlank_ = '\0';  // '\0': none yet
  std::array<char, 255> numeralText_{};
  int numeralLength_ = 0;
  Real* numeralCell_ = nullptr;
  bool groupStart_ = false;
  bool missingOperand_ = false;

  OperatorEntry* operators_ = nullptr;
  OperandEntry* operands_ = nullptr;
  EvaluationNode* endNode_ = nullptr;
  Real* zeroCell_ = nullptr;
  Real* minusOneCell_ = nullptr;
  Real* xCell_ = nullptr;
};

Compiler::Compiler(std::string_view text) {
  length_ = static_cast<int>(text.size() < text_.size() ? text.size() : text_.size());
  for (int i = 0; i < length_; ++i) text_[static_cast<std::size_t>(i)] = text[i];
}

Real* Compiler::NewCell(Real value) {
  Real* cell = NewBlock<Real>();
  *cell = value;
  return cell;
}

void Compiler::PushOperator(char op) {
  OperatorEntry* entry = NewBlock<OperatorEntry>();
  entry->op = op;
  entry->below = operators_;
  operators_ = entry;
}

void Compiler::PopOperator() {
  OperatorEntry* top = operators_;
  operators_ = top->below;
  ReleaseBlock(top);
}

void Compiler::PushOperand(Real* cell) {
  OperandEntry* entry = NewBlock<OperandEntry>();
  entry->cell = cell;
  entry->below = operands_;
  operands_ = entry;
}

// The bottom marker is never popped: asking for an operand there gives none
// and records the missing operand, which fails the compile at its end.
Real* Compiler::PopOperand() {
  OperandEntry* top = operands_;
  if (top->below == nullptr) {
    missingOperand_ = true;
    return nullptr;
  }
  Real* cell = top->cell;
  operands_ = top->below;
  ReleaseBlock(top);
  return cell;
}

// Only called while the top operator is an operator or a function code.
void Compiler::Emit() {
  EvaluationNode* node = endNode_;
  node->right = PopOperand();
  node->op = TopOperator();
  PopOperator();
  node->left = IsFunctionCode(node->op) ? nullptr : PopOperand();
  node->result = NewCell(Real());
  PushOperand(node->result);
  EvaluationNode* blank = NewBlock<EvaluationNode>();
  node->next = blank;
  endNode_ = blank;
}

// The bottom entry always stops: its blank is part of every stopper set.
void Compiler::EmitWhileTopIsNot(std::string_view stoppers) {
  while (TopOperator() != kBottomOperator &&
         stoppers.find(TopOperator()) == std::string_view::npos) {
    Emit();
  }
}

void Compiler::ReleaseStacks() {
  while (operators_ != nullptr) PopOperator();
  while (operands_ != nullptr) {
    OperandEntry* top = operands_;
    operands_ = top->below;
    ReleaseBlock(top);
  }
}

void Compiler::Run() {
  compileOk = true;
  usesX = false;
  groupStart_ = false;
  previousNonBlank_ = '\0';

  PushOperator(kBottomOperator);
  PushOperand(nullptr);  // the bottom marker

  // The zero and plus sign that stand in front of every text.
  PushOperator('+');
  zeroCell_ = NewCell(Real());
  PushOperand(zeroCell_);

  xCell_ = NewCell(Real());
  minusOneCell_ = NewCell(Real(-1));

  endNode_ = NewBlock<EvaluationNode>();
  compiledFunction.head = endNode_;
  compiledFunction.xCell = xCell_;
  compiledFunction.zeroCell = zeroCell_;
  compiledFunction.minusOneCell = minusOneCell_;

  textPosition = 0;
  if (length_ == 0) {
    compileOk = false;
    textPosition = 1;
    ReleaseStacks();
    return;
  }

  do {
    ScanOneCharacter();
  } while (textPosition != length_ && compileOk);

  FinishText();
  ReleaseStacks();
}

void Compiler::ScanOneCharacter() {
  ++textPosition;
  current_ = At(textPosition);
  if (textPosition > 1) previous_ = At(textPosition - 1);
  if (textPosition < length_) next_ = At(textPosition + 1);

  if (current_ == 'x' || current_ == 'X') usesX = true;

  if (current_ == '-') {
    const char p = previousNonBlank_;
    if (p == '+' || p == '-' || p == '*' || p == '/' || p == '^' || IsFunctionCode(p)) {
      compileOk = false;  // the minus is still handled; the scan stops after it
    }
  }

  // The first letter of a function name, upper-cased, is what a name
  // leaves as the previous non-blank character.
  char leaves = current_;
  switch (current_) {
    case ' ':
      break;
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
    case '.':
      HandleNumeralCharacter();
      break;
    case 'x':
    case 'X':
      PushOperand(xCell_);
      groupStart_ = false;
      break;
    case '(':
      PushOperator('(');
      groupStart_ = true;
      break;
    case ')':
      HandleCloseParenthesis();
      break;
    case '+':
      EmitWhileTopIsNot("(");
      PushOperator('+');
      break;
    case '-':
      HandleMinus();
      break;
    case '*':
    case '/':
      EmitWhileTopIsNot("(+");
      PushOperator(current_);
      break;
    case '^':
      EmitWhileTopIsNot("(+*/");
      PushOperator('^');
      break;
    case 'S':
    case 's':
    case 'C':
    case 'c':
    case 'T':
    case 't':
    case 'L':
    case 'l':
    case 'E':
    case 'e':
      leaves = UpCase(current_);
      HandleFunctionLetter();
      break;
    default:
      compileOk = false;  // a character outside the language
      break;
  }

  if (current_ != ' ') previousNonBlank_ = leaves;
}

void Compiler::HandleNumeralCharacter() {
  if (textPosition == 1 || !IsNumeralCharacter(previous_)) {
    numeralCell_ = NewCell(Real());
    numeralLength_ = 0;
  }
  numeralText_[static_cast<std::size_t>(numeralLength_++)] = current_;
  if (textPosition < length_ && IsNumeralCharacter(next_)) return;  // the numeral goes on

  // A numeral beyond the range of Real takes the largest Real (which is
  // what the conversion gives it): the compile succeeds, and since that
  // value is far over the evaluator's operand limit of 1e12, every
  // evaluation that reads the numeral fails, exactly as for any other
  // numeral of 1e12 or more.
  const platform::RealParse parse =
      platform::ParseReal(std::string_view(numeralText_.data(), numeralLength_));
  *numeralCell_ = parse.value;
  if (parse.errorPosition == 0) {
    PushOperand(numeralCell_);
    groupStart_ = false;
  } else {
    textPosition = static_cast<int16_t>(textPosition - numeralLength_ + parse.errorPosition);
    compileOk = false;
  }
}

void Compiler::HandleMinus() {
  EmitWhileTopIsNot("(+");
  // The operand stack always holds at least one entry above its bottom
  // marker while the scan runs; the test is kept for safety.
  const OperandEntry* top = operands_;
  const bool belowIsBottom = top->below == nullptr || top->below->below == nullptr;
  if (!groupStart_ && !belowIsBottom) PushOperator('+');  // between two terms
  PushOperand(minusOneCell_);
  PushOperator('*');
}

void Compiler::HandleCloseParenthesis() {
  while (TopOperator() != '(') {
    if (TopOperator() == kBottomOperator) {
      compileOk = false;  // an unmatched ")"
      return;
    }
    Emit();
  }
  PopOperator();
}

void Compiler::HandleFunctionLetter() {
  // The letters after the first are upper-cased and compared; a letter
  // beyond the end of the text never matches.
  const auto follows = [this](std::string_view rest) {
    if (textPosition + static_cast<int>(rest.size()) > length_) return false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
      if (UpCase(At(textPosition + 1 + static_cast<int>(i))) != rest[i]) return false;
    }
    return true;
  };
  const char code = UpCase(current_);
  std::string_view rest;
  switch (code) {
    case 'S':
      rest = "IN";
      break;
    case 'C':
      rest = "OS";
      break;
    case 'T':
      rest = "AN";
      break;
    case 'L':
      rest = "N";
      break;
    default:
      rest = "XP";
      break;
  }
  if (!follows(rest)) {
    compileOk = false;  // letters that do not make a function name
    return;
  }
  EmitWhileTopIsNot("(+*/^");
  PushOperator(code);
  // The rest of the name is skipped, never scanned: the "x" of "Exp" is not
  // the variable.
  textPosition = static_cast<int16_t>(textPosition + static_cast<int>(rest.size()));
}

void Compiler::FinishText() {
  const bool reachedEnd = textPosition == length_;
  if (reachedEnd) {
    while (TopOperator() != kBottomOperator) {
      if (TopOperator() == '(') {
        compileOk = false;  // an unclosed "("
        break;
      }
      Emit();
    }
  }
  if (compileOk) {
    // Exactly one operand must be left: the value of the whole text.
    const bool exactlyOne = operands_->below != nullptr && operands_->below->below == nullptr;
    if (exactlyOne) {
      PopOperand();
    } else {
      compileOk = false;  // no value, or operands side by side
    }
  }
  if (missingOperand_) compileOk = false;
  if (reachedEnd) textPosition = 1;
}

}  // namespace

void CompileFunction(std::string_view text) {
  if (haveCompileMark) platform::ReleaseHeap(compileMark);
  compileMark = platform::MarkHeap();
  haveCompileMark = true;
  Compiler compiler(text);
  compiler.Run();
}

CompileOutcome TryCompile(std::string_view text) {
  const CompiledFunction keptFunction = compiledFunction;
  const bool keptOk = compileOk;
  const bool keptUsesX = usesX;
  const int16_t keptPosition = textPosition;
  const platform::HeapMark mark = platform::MarkHeap();
  Compiler compiler(text);
  compiler.Run();
  const CompileOutcome outcome{compileOk, textPosition};
  platform::ReleaseHeap(mark);
  compiledFunction = keptFunction;
  compileOk = keptOk;
  usesX = keptUsesX;
  textPosition = keptPosition;
  return outcome;
}

void ResetCompilerState() {
  compiledFunction = CompiledFunction{};
  compileOk = false;
  usesX = false;
  haveCompileMark = false;
}

}  // namespace kurvo
