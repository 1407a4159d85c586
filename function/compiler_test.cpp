#include "function/compiler.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "editor/function_text.h"
#include "function/scale.h"
#include "platform/heap.h"
#include "platform/machine.h"
#include "shell/testing/program_test.h"

namespace kurvo {
namespace {

class CompilerTest : public test_support::ProgramTest {
 protected:
  // The list as "OP LEFT RIGHT" per node before the end node: Z, M, X, Rk
  // (the result of node k), a numeral's value, or - for none. Also checks
  // that every node has a result cell of its own, made 0.
  static std::vector<std::string> Nodes() {
    std::map<const platform::Real*, int> results;
    std::vector<std::string> lines;
    int k = 0;
    const EvaluationNode* node = compiledFunction.head;
    for (; node != nullptr && node->op != ' '; node = node->next) {
      EXPECT_NE(node->result, nullptr);
      EXPECT_TRUE(results.find(node->result) == results.end()) << "result cell shared";
      lines.push_back(std::string(1, node->op) + " " + Name(node->left, results) + " " +
                      Name(node->right, results));
      results[node->result] = ++k;
    }
    EXPECT_NE(node, nullptr) << "the list must end with an end node";
    if (node != nullptr) {
      EXPECT_EQ(node->left, nullptr);
      EXPECT_EQ(node->right, nullptr);
      EXPECT_EQ(node->result, nullptr);
      EXPECT_EQ(node->next, nullptr);
    }
    return lines;
  }

  static std::string Name(const platform::Real* cell,
                          const std::map<const platform::Real*, int>& results) {
    if (cell == nullptr) return "-";
    if (cell == compiledFunction.zeroCell) return "Z";
    if (cell == compiledFunction.minusOneCell) return "M";
    if (cell == compiledFunction.xCell) return "X";
    const auto found = results.find(cell);
    if (found != results.end()) return "R" + std::to_string(found->second);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.12g", cell->ToDouble());
    return buffer;
  }
};

struct AcceptedCase {
  const char* text;
  bool usesX;
  std::vector<std::string> nodes;
};

const AcceptedCase kAccepted[] = {
    // The three worked examples and the order of the additions of minus signs.
    {"3.5*x-1", true, {"* 3.5 X", "* M 1", "+ R1 R2", "+ Z R3"}},
    {"(x/2) + Sin(x)", true, {"/ X 2", "+ Z R1", "S - X", "+ R2 R3"}},
    {"-x^2", true, {"^ X 2", "* M R1", "+ Z R2"}},
    {"x-2-3", true, {"* M 2", "* M 3", "+ R1 R2", "+ X R3", "+ Z R4"}},
    {"(-x)^2", true, {"* M X", "^ R1 2", "+ Z R2"}},
    {"x", true, {"+ Z X"}},
    {"X", true, {"+ Z X"}},
    {"5", false, {"+ Z 5"}},
    {"Exp(2)", false, {"E - 2", "+ Z R1"}},
    {"EXP 2", false, {"E - 2", "+ Z R1"}},
    {".", false, {"+ Z 0"}},
    {"5.", false, {"+ Z 5"}},
    {".5", false, {"+ Z 0.5"}},
    {"-5", false, {"* M 5", "+ Z R1"}},
    {"2*(-x)", true, {"* M X", "* 2 R1", "+ Z R2"}},
    {"x^(-1)", true, {"* M 1", "^ X R1", "+ Z R2"}},
    {"Sin(-x)", true, {"* M X", "S - R1", "+ Z R2"}},
    {"sin(X)", true, {"S - X", "+ Z R1"}},
    {"SIN x", true, {"S - X", "+ Z R1"}},
    {"Sinx", true, {"S - X", "+ Z R1"}},
    {"sIn x", true, {"S - X", "+ Z R1"}},
    {"Sin x^2", true, {"S - X", "^ R1 2", "+ Z R2"}},
    {"cos x", true, {"C - X", "+ Z R1"}},
    {"tAn x", true, {"T - X", "+ Z R1"}},
    {"ln x", true, {"L - X", "+ Z R1"}},
    // A name right after a name first emits the pending function, with the
    // operand that stands on top then: (Sin 0) + Cos x.
    {"Sin Cos x", true, {"S - Z", "C - X", "+ R1 R2"}},
    {"Sin(Cos x)", true, {"C - X", "S - R1", "+ Z R2"}},
    // Ranks and left associativity.
    {"2^3^2", false, {"^ 2 3", "^ R1 2", "+ Z R2"}},
    {"2^3*2", false, {"^ 2 3", "* R1 2", "+ Z R2"}},
    {"2*3^2", false, {"^ 3 2", "* 2 R1", "+ Z R2"}},
    {"8/4/2", false, {"/ 8 4", "/ R1 2", "+ Z R2"}},
    {"1+2*3", false, {"+ Z 1", "* 2 3", "+ R1 R2"}},
    {"x*2-x", true, {"* X 2", "* M X", "+ R1 R2", "+ Z R3"}},
};

TEST_F(CompilerTest, AcceptedTextsGiveTheirLists) {
  for (const AcceptedCase& c : kAccepted) {
    SCOPED_TRACE(c.text);
    textPosition = 7;
    CompileFunction(c.text);
    EXPECT_TRUE(compileOk);
    EXPECT_EQ(usesX, c.usesX);
    EXPECT_EQ(textPosition, 1);
    EXPECT_EQ(Nodes(), c.nodes);
  }
}

TEST_F(CompilerTest, BlanksOutsideNumeralsAndNamesAreIgnored) {
  const char* const variants[][2] = {
      {"3.5*x-1", "  3.5 *  x -   1   "},
      {"(x/2) + Sin(x)", "( x / 2 )+Sin ( x )"},
      {"-x^2", " - x ^ 2"},
      {"x-2-3", "x - 2 - 3 "},
      {"Sinx", "Sin   x"},
  };
  for (const auto& v : variants) {
    SCOPED_TRACE(v[1]);
    CompileFunction(v[0]);
    const std::vector<std::string> plain = Nodes();
    CompileFunction(v[1]);
    EXPECT_TRUE(compileOk);
    EXPECT_EQ(textPosition, 1);
    EXPECT_EQ(Nodes(), plain);
  }
}

TEST_F(CompilerTest, CellsAreSharedAndStartAtZeroButTheMinusOneCell) {
  CompileFunction("x*x-x-x");
  ASSERT_TRUE(compileOk);
  EXPECT_EQ(Nodes(),
            (std::vector<std::string>{"* X X", "* M X", "* M X", "+ R2 R3", "+ R1 R4", "+ Z R5"}));
  EXPECT_TRUE(compiledFunction.xCell->IsZero());
  EXPECT_TRUE(compiledFunction.zeroCell->IsZero());
  EXPECT_EQ(compiledFunction.minusOneCell->ToDouble(), -1.0);
  for (const EvaluationNode* n = compiledFunction.head; n->op != ' '; n = n->next) {
    EXPECT_TRUE(n->result->IsZero());
  }
}

struct FailureCase {
  const char* text;
  int position;
  bool usesX;
};

const FailureCase kFailures[] = {
    // A character outside the language; the scan stops there, unless it is
    // the last character.
    {"x#1", 2, true},
    {"x+y", 1, true},
    {"x+y+1", 3, true},
    {"2,5", 2, false},
    // Letters that do not complete a function name.
    {"Si(x)", 1, false},
    {"Cis(x)", 1, false},
    {"x+S", 1, true},
    {"x+Ex", 3, true},
    {"x+L", 1, true},
    {"Tn(x)+1", 1, false},
    {"1e13", 2, false},  // no exponent in a numeral: "e" starts a name
    // A minus after an operator or a function name.
    {"--5", 2, false},
    {"2*-x", 3, false},
    {"x^-1", 3, true},
    {"Sin -x", 5, false},
    {"1+-x", 3, false},
    {"2/-1", 3, false},
    {"x*-", 1, true},
    // A numeral with a second point: the position of the offending one.
    {"1.2.3", 4, false},
    {"x+1.2.3", 6, true},
    {"1.2.3+x", 4, false},
    {"1..", 1, false},
    {"1..+x", 3, false},
    // ")" with no "(" pending.
    {"x)+1", 2, true},
    {"x)", 1, true},
    {"(x))+1", 4, true},
    // "(" pending at the end.
    {"Sin(x", 1, true},
    {"(2 x", 1, true},
    {"((x)", 1, true},
    // A missing operand, found during the scan or at the end.
    {"x+", 1, true},
    {"*x", 1, true},
    {"+x", 1, true},
    {"Sin", 1, false},
    {"()", 1, false},
    {"   ", 1, false},
    {"x*", 1, true},
    {"+x*#1", 4, true},
    // Operands side by side.
    {"2 3", 1, false},
    {"2x", 1, true},
    {"2(x)", 1, true},
    {"x 2", 1, true},
    {"Sin x x", 1, true},
    // The empty text.
    {"", 1, false},
};

TEST_F(CompilerTest, FailuresLeaveTheirTextPosition) {
  for (const FailureCase& c : kFailures) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    CompileFunction(c.text);
    EXPECT_FALSE(compileOk);
    EXPECT_EQ(textPosition, c.position);
    EXPECT_EQ(usesX, c.usesX);
  }
}

TEST_F(CompilerTest, SkippedLettersOfANameAreNeverScanned) {
  CompileFunction("Exp(2)+1");
  EXPECT_TRUE(compileOk);
  EXPECT_FALSE(usesX);
  // A failed name stops at its first letter: nothing after it is scanned.
  CompileFunction("Ex(1)+x");
  EXPECT_FALSE(compileOk);
  EXPECT_EQ(textPosition, 1);
  EXPECT_FALSE(usesX);
}

TEST_F(CompilerTest, EveryCompileStartsAfresh) {
  CompileFunction("x+y+1");
  ASSERT_FALSE(compileOk);
  CompileFunction("5");
  EXPECT_TRUE(compileOk);
  EXPECT_FALSE(usesX);
  EXPECT_EQ(textPosition, 1);
  EXPECT_EQ(Nodes(), std::vector<std::string>{"+ Z 5"});
}

TEST_F(CompilerTest, TextOf255CharactersCompiles) {
  std::string text = "1";
  while (text.size() < 255) text += "+1";
  ASSERT_EQ(text.size(), 255u);
  CompileFunction(text);
  EXPECT_TRUE(compileOk);
  EXPECT_EQ(textPosition, 1);
  EXPECT_EQ(Nodes().size(), 128u);

  // A longer text is cut to its first 255 characters, as the copy keeps them.
  CompileFunction(text + "+x");
  EXPECT_TRUE(compileOk);
  EXPECT_FALSE(usesX);
  EXPECT_EQ(Nodes().size(), 128u);

  std::string blanks(250, ' ');
  CompileFunction(blanks + "x^2");
  EXPECT_TRUE(compileOk);
  EXPECT_EQ(Nodes(), (std::vector<std::string>{"^ X 2", "+ Z R1"}));
}

TEST_F(CompilerTest, NumeralBeyondTheRangeOfRealTakesTheLargestReal) {
  CompileFunction("x+1" + std::string(40, '0'));
  EXPECT_TRUE(compileOk);
  const std::vector<std::string> nodes = Nodes();
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[1], "+ R1 1.7014118346e+38");
  // A numeral too small for Real is 0.
  CompileFunction("0." + std::string(60, '0') + "1");
  EXPECT_TRUE(compileOk);
  EXPECT_EQ(Nodes(), std::vector<std::string>{"+ Z 0"});
}

TEST_F(CompilerTest, HeapIsGivenBackBetweenCompiles) {
  const std::size_t before = platform::HeapBytesInUse();
  CompileFunction("(x/2) + Sin(x)");
  const std::size_t oneCompile = platform::HeapBytesInUse();
  EXPECT_GT(oneCompile, before);
  const char* const texts[] = {"x-2-3",     "((((x",         "1.2.3",     "x+y",
                               "2 3 4 5 6", "Sin Cos Tan x", "-x^2*3-4/5"};
  for (int i = 0; i < 1000; ++i) CompileFunction(texts[i % 7]);
  CompileFunction("(x/2) + Sin(x)");
  EXPECT_EQ(platform::HeapBytesInUse(), oneCompile);
}

// TryCompile tells what CompileFunction would of every text of both tables,
// and the compile before it stays whole: its list, its outcome and its
// blocks, which the next compile gives back as it would have.
TEST_F(CompilerTest, TryCompileTellsTheOutcomeAndKeepsTheCompiledFunction) {
  CompileFunction("Sin(x)*x+1");
  const EvaluationNode* const head = compiledFunction.head;
  const std::vector<std::string> nodes = Nodes();
  const std::size_t heapInUse = platform::HeapBytesInUse();
  struct Expected {
    const char* text;
    bool ok;
    int position;
  };
  std::vector<Expected> texts;
  for (const AcceptedCase& c : kAccepted) texts.push_back({c.text, true, 1});
  for (const FailureCase& c : kFailures) texts.push_back({c.text, false, c.position});
  for (const Expected& e : texts) {
    SCOPED_TRACE(std::string("'") + e.text + "'");
    const CompileOutcome outcome = TryCompile(e.text);
    EXPECT_EQ(outcome.ok, e.ok);
    EXPECT_EQ(outcome.position, e.position);
    EXPECT_EQ(compiledFunction.head, head);
    EXPECT_TRUE(compileOk);
    EXPECT_TRUE(usesX);
    EXPECT_EQ(textPosition, 1);
    EXPECT_EQ(Nodes(), nodes);
  }
  CompileFunction("Sin(x)*x+1");
  EXPECT_EQ(platform::HeapBytesInUse(), heapInUse);
}

// On a heap with nothing in use (the host's check before a run) the heap is
// left as new, whatever the program's state still says of a machine gone.
TEST_F(CompilerTest, TryCompileLeavesAFreshHeapEmpty) {
  CompileFunction("x/3");
  platform::InstallMachine(platform::MachineConfig{});
  EXPECT_TRUE(TryCompile("(x/2) + Sin(x)").ok);
  EXPECT_FALSE(TryCompile("((((x").ok);
  EXPECT_EQ(platform::HeapBytesInUse(), 0u);
  ResetCompilerState();
}

}  // namespace
}  // namespace kurvo
