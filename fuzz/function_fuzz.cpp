// Any bytes as a Function text: compiled, then evaluated at every Scale at
// the x values of a plot on each kind of screen and at edge values. Nothing
// may crash or run away, every compile gives back the heap blocks of the one
// before, the program's check of the text (CheckFormula, run over the
// compiled text) must tell the compile's outcome and leave it as it was, and
// the evaluator (whose whole powers take shortcuts) must match the stepwise
// reference walk bit for bit, value and cells, wherever that walk's whole
// powers are short enough to multiply out.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "display/video_modes.h"
#include "editor/function_text.h"
#include "function/compiler.h"
#include "function/evaluator.h"
#include "function/scale.h"
#include "function/testing/reference_walk.h"
#include "graph/plot.h"
#include "platform/exit.h"
#include "platform/heap.h"
#include "shell/program_entry.h"
#include "shell/testing/program_harness.h"

namespace {

using kurvo::test_support::Describe;
using kurvo::test_support::ReferenceWalk;
using platform::Real;

constexpr int16_t kScales[] = {1, 10, 100, 1000, 10000};
// Whole powers up to this many steps are multiplied out by the reference.
constexpr int64_t kStepwiseLimit = 1 << 16;

std::set<double>* plottedXs = nullptr;

Real RecordingEvaluator(const kurvo::EvaluationNode* head, Real x) {
  plottedXs->insert(x.ToDouble());
  return kurvo::EvaluateFunction(head, x);
}

// For each Scale: the x values that Alt-P asks F(x) for on every screen (a
// text that uses x and fails nowhere reaches every column), and the values
// at and around every guard.
std::vector<std::vector<Real>> MakeXs() {
  std::vector<std::vector<Real>> xsOfScale;
  for (int16_t scale : kScales) {
    std::set<double> xs;
    plottedXs = &xs;
    for (const kurvo::test_support::ScreenSetup& setup : kurvo::test_support::kEveryMode) {
      platform::ScriptedHost host;
      kurvo::test_support::StartScreen(setup, host);
      kurvo::plotEvaluator = RecordingEvaluator;
      kurvo::functionText.Assign("x*0");
      platform::RunProgram([&] {
        kurvo::PlotFunction(kurvo::functionText, scale,
                            static_cast<int16_t>(kurvo::geometry.leftMargin),
                            static_cast<int16_t>(kurvo::geometry.pixelWidth - 10), true);
      });
    }
    kurvo::ResetProgramState();  // the evaluator of the plots back in place
    plottedXs = nullptr;
    for (double edge : {0.0,
                        1.0,
                        2.0,
                        0.5,
                        1e12,
                        1e12 - 1,
                        999999999999.99,
                        1e6,
                        1e6 - 1,
                        27.63,
                        27.7,
                        28.0,
                        28.5,
                        10.0,
                        10.5,
                        40.0,
                        40.5,
                        1.5707963267948966,
                        3.141592653589793,
                        1e-12,
                        1e-13,
                        2e-12,
                        1e-30,
                        1e-38,
                        1e30,
                        1e38,
                        0.999,
                        1.001,
                        1.0000001,
                        0.9999999}) {
      xs.insert(edge);
      xs.insert(-edge);
    }
    std::vector<Real> reals;
    for (double x : xs) reals.push_back(Real::FromDouble(x));
    reals.push_back(Real::Largest());
    reals.push_back(-Real::Largest());
    xsOfScale.push_back(std::move(reals));
  }
  return xsOfScale;
}

bool SameBits(Real a, Real b) { return std::memcmp(a.bytes(), b.bytes(), 6) == 0; }

[[noreturn]] void Fail(std::string_view text, Real x, int16_t scale, const std::string& what) {
  std::fprintf(stderr, "'%.*s' at x = %s, Scale %d: %s\n", static_cast<int>(text.size()),
               text.data(), Describe(x).c_str(), scale, what.c_str());
  std::abort();
}

// Every evaluation of the compiled text, each held to the reference walk.
void EvaluateEverywhere(std::string_view text, const std::vector<std::vector<Real>>& xsOfScale) {
  ReferenceWalk reference(kurvo::compiledFunction, kStepwiseLimit,
                          ReferenceWalk::LongPowers::kGiveUp);
  for (std::size_t i = 0; i < std::size(kScales); ++i) {
    const int16_t scale = kScales[i];
    kurvo::scale = scale;
    for (Real x : xsOfScale[i]) {
      const Real value = kurvo::EvaluateFunction(kurvo::compiledFunction.head, x);
      Real expected;
      if (!reference.Evaluate(x, scale, &expected)) {
        // Too long to check: the walk starts again from the evaluator's cells.
        reference = ReferenceWalk(kurvo::compiledFunction, kStepwiseLimit,
                                  ReferenceWalk::LongPowers::kGiveUp);
        continue;
      }
      if (!SameBits(value, expected)) {
        Fail(text, x, scale, Describe(value) + ", the stepwise walk gives " + Describe(expected));
      }
      for (const std::string& difference : reference.CellDifferences(kurvo::compiledFunction)) {
        Fail(text, x, scale, difference);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::vector<std::vector<Real>> xs = MakeXs();
  // The Function text holds at most kFunctionLineLength characters.
  if (size > kurvo::kFunctionLineLength) return -1;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  static bool started = false;
  static std::size_t heapOfX = 0;
  if (!started) {
    kurvo::test_support::StartProgram(platform::MachineConfig{});
    kurvo::CompileFunction("x");
    heapOfX = platform::HeapBytesInUse();
    started = true;
  }

  const platform::MachineStop stop = platform::RunProgram([&] {
    kurvo::CompileFunction(text);
    const bool ok = kurvo::compileOk;
    const int16_t position = kurvo::textPosition;
    const kurvo::FormulaCheck check = kurvo::CheckFormula(text);
    if (check.compiles != ok || check.position != position) {
      std::fprintf(stderr, "'%.*s': the check says compiles=%d position=%d, the compile %d %d\n",
                   static_cast<int>(size), text.data(), check.compiles, check.position, ok,
                   position);
      std::abort();
    }
    if (kurvo::compileOk != ok || kurvo::textPosition != position) {
      std::fprintf(stderr, "'%.*s': the check changed the compile's outcome\n",
                   static_cast<int>(size), text.data());
      std::abort();
    }
    if (kurvo::compileOk) EvaluateEverywhere(text, xs);
    kurvo::CompileFunction("x");
  });
  if (stop.reason != platform::StopReason::kExit || stop.exitCode != 0) {
    std::fprintf(stderr, "'%.*s' stopped the program with code %d\n", static_cast<int>(size),
                 text.data(), stop.exitCode);
    std::abort();
  }
  if (platform::HeapBytesInUse() != heapOfX) {
    std::fprintf(stderr, "'%.*s' left %zu heap bytes in use after the next compile, not %zu\n",
                 static_cast<int>(size), text.data(), platform::HeapBytesInUse(), heapOfX);
    std::abort();
  }
  return 0;
}
