// --compile TEXT and --eval TEXT X...: the evaluation list and F(x) on the
// command line of the virtual PC, and the check of --plot's formulas
// (declared in program_entry.h).
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>

#include "editor/editor.h"
#include "editor/function_text.h"
#include "function/compiler.h"
#include "function/evaluator.h"
#include "function/scale.h"
#include "platform/machine.h"
#include "platform/real.h"
#include "shell/program_entry.h"

namespace kurvo {

// The limits the host sees are those of the Function text and the editor.
static_assert(kFunctionLineLength == std::tuple_size_v<decltype(FunctionText::places)>);
static_assert(kEditorLength == kLongestTypedText);

namespace {

// The heap that the compile takes its blocks from belongs to a machine.
void EnsureMachine() {
  if (!platform::HasCurrentMachine()) platform::InstallMachine({});
}

std::string FormatReal(platform::Real value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.12g", value.ToDouble());
  return buffer;
}

void PrintCompileOutcome(std::ostream& out) {
  out << "compileOk=" << (compileOk ? 1 : 0) << " usesX=" << (usesX ? 1 : 0)
      << " position=" << textPosition << "\n";
}

// How a cell is named on an operand: Z, M, X, Rk, a numeral's value, or -.
class CellNames {
 public:
  explicit CellNames(const CompiledFunction& function) : function_(function) {
    int k = 0;
    for (const EvaluationNode* node = function.head; node != nullptr && node->op != ' ';
         node = node->next) {
      results_[node->result] = ++k;
    }
  }

  std::string Name(const platform::Real* cell) const {
    if (cell == nullptr) return "-";
    if (cell == function_.zeroCell) return "Z";
    if (cell == function_.minusOneCell) return "M";
    if (cell == function_.xCell) return "X";
    const auto found = results_.find(cell);
    if (found == results_.end()) return FormatReal(*cell);
    char name[16];
    std::snprintf(name, sizeof name, "R%d", found->second);
    return name;
  }

 private:
  const CompiledFunction& function_;
  std::map<const platform::Real*, int> results_;
};

// An X of --eval: decimal text (digits, sign, point, exponent) that strtod
// reads whole, within the range of Real.
bool ParseX(const std::string& text, platform::Real* x, std::string* problem) {
  const bool decimalCharacters =
      !text.empty() && text.find_first_not_of("0123456789+-.eE") == std::string::npos;
  char* end = nullptr;
  errno = 0;
  const double value = decimalCharacters ? std::strtod(text.c_str(), &end) : 0.0;
  if (!decimalCharacters || end != text.c_str() + text.size()) {
    *problem = "is not a decimal number";
    return false;
  }
  // The largest Real: (2 - 2^-39) * 2^126, about 1.7e38.
  const double largest = std::ldexp(2.0 - std::ldexp(1.0, -39), 126);
  if (!(std::fabs(value) <= largest)) {
    *problem = "is beyond the range of Real (about 1.7e38)";
    return false;
  }
  *x = platform::Real::FromDouble(value);
  return true;
}

}  // namespace

FormulaCheck CheckFormula(std::string_view text) {
  EnsureMachine();
  const CompileOutcome outcome = TryCompile(text);
  FormulaCheck check;
  check.compiles = outcome.ok;
  check.position = outcome.position;
  for (std::size_t i = 0; i < text.size() && check.refusedPlace == 0; ++i) {
    if (!IsAccepted(static_cast<uint8_t>(text[i]))) check.refusedPlace = i + 1;
  }
  return check;
}

int RunCompileCommand(std::string_view text, std::ostream& out) {
  EnsureMachine();
  CompileFunction(text);
  PrintCompileOutcome(out);
  const CellNames names(compiledFunction);
  int k = 0;
  for (const EvaluationNode* node = compiledFunction.head; node != nullptr && node->op != ' ';
       node = node->next) {
    out << ++k << " " << node->op << " " << names.Name(node->left) << " " << names.Name(node->right)
        << "\n";
  }
  return compileOk ? 0 : 1;
}

int RunEvalCommand(int16_t scaleValue, std::string_view text, const std::vector<std::string>& xs,
                   std::ostream& out, std::ostream& err) {
  std::vector<platform::Real> values;
  values.reserve(xs.size());
  for (const std::string& x : xs) {
    platform::Real value;
    std::string problem;
    if (!ParseX(x, &value, &problem)) {
      err << "kurvo: --eval: X value '" << x << "' " << problem << "\n";
      return 2;
    }
    values.push_back(value);
  }

  EnsureMachine();
  scale = scaleValue;
  CompileFunction(text);
  if (!compileOk) {
    PrintCompileOutcome(out);
    return 1;
  }
  for (const platform::Real x : values) {
    out << FormatReal(EvaluateFunction(compiledFunction.head, x)) << "\n";
  }
  return 0;
}

}  // namespace kurvo
