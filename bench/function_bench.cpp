// The function compiler and evaluator against native C++ and muparser.
//
// Each evaluation benchmark runs over the same 10^6 values of x spread
// evenly over [-10, 10]; the counter per_eval is the time of one evaluation.
// Our evaluator keeps every guard and rounds every node to Real; the native
// lambdas compute the same formula in double with no guard. Each loop adds
// up the values as a double, as a consumer of F(x) would: keeping a Real
// result in memory would stall the loop on the six-byte store instead.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "function/compiler.h"
#include "function/evaluator.h"
#include "function/whole_power.h"
#include "platform/machine.h"
#include "platform/real.h"

#ifdef KURVO_BENCH_MUPARSER
#include <muParser.h>
#endif

namespace {

using platform::Real;

constexpr int kPoints = 1000000;

// The long formula: x and nine times the same four terms, padded with
// blanks to 255 characters.
constexpr int kLongRepeats = 9;
std::string LongText(bool lowerCaseNames) {
  std::string text = "x";
  for (int i = 0; i < kLongRepeats; ++i) {
    text += lowerCaseNames ? "+sin(x)*0.5-x^2/7+exp(x/10)" : "+Sin(x)*0.5-x^2/7+Exp(x/10)";
  }
  text.resize(255, ' ');
  return text;
}

struct Formula {
  const char* name;
  std::string kurvo;
  std::string muparser;
};

const std::vector<Formula>& Formulas() {
  static const std::vector<Formula> formulas = {
      {"half_x_plus_sin", "(x/2)+Sin(x)", "(x/2)+sin(x)"},
      {"x_squared", "x^2", "x^2"},
      {"reciprocal", "1/x", "1/x"},
      {"exp", "Exp(x)", "exp(x)"},
      {"linear", "3.5*x-1", "3.5*x-1"},
      {"long_255", LongText(false), LongText(true)},
  };
  return formulas;
}

const std::vector<double>& Xs() {
  static const std::vector<double> xs = [] {
    std::vector<double> values(kPoints);
    for (int i = 0; i < kPoints; ++i) values[i] = -10.0 + 20.0 * i / (kPoints - 1);
    return values;
  }();
  return xs;
}

const std::vector<Real>& RealXs() {
  static const std::vector<Real> xs = [] {
    std::vector<Real> values;
    values.reserve(kPoints);
    for (double x : Xs()) values.push_back(Real::FromDouble(x));
    return values;
  }();
  return xs;
}

// Seconds per evaluation, shown with an SI prefix (n: nanoseconds).
void SetPerEvaluation(benchmark::State& state) {
  state.counters["per_eval"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kPoints,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Compile(benchmark::State& state, const Formula* formula) {
  for (auto _ : state) {
    kurvo::CompileFunction(formula->kurvo);
    benchmark::DoNotOptimize(kurvo::compiledFunction.head);
  }
  if (!kurvo::compileOk) state.SkipWithError("the text does not compile");
}

void BM_Evaluate(benchmark::State& state, const Formula* formula) {
  kurvo::CompileFunction(formula->kurvo);
  if (!kurvo::compileOk) {
    state.SkipWithError("the text does not compile");
    return;
  }
  const kurvo::EvaluationNode* head = kurvo::compiledFunction.head;
  const std::vector<Real>& xs = RealXs();
  for (auto _ : state) {
    double sum = 0;
    for (const Real& x : xs) sum += kurvo::EvaluateFunction(head, x).ToDouble();
    benchmark::DoNotOptimize(sum);
  }
  SetPerEvaluation(state);
}

// The formula as a lambda, inlined into the loop.
template <typename F>
void RegisterNative(const std::string& name, F f) {
  benchmark::RegisterBenchmark(("Eval/native/" + name).c_str(), [f](benchmark::State& state) {
    const std::vector<double>& xs = Xs();
    for (auto _ : state) {
      double sum = 0;
      for (double x : xs) {
        double y = f(x);
        benchmark::DoNotOptimize(y);  // keeps the compiler from vectorising the loop
        sum += y;
      }
      benchmark::DoNotOptimize(sum);
    }
    SetPerEvaluation(state);
  })->Unit(benchmark::kMillisecond);
}

void RegisterNatives(const std::string& name) {
  if (name == "half_x_plus_sin") RegisterNative(name, [](double x) { return x / 2 + std::sin(x); });
  if (name == "x_squared") RegisterNative(name, [](double x) { return x * x; });
  if (name == "reciprocal") RegisterNative(name, [](double x) { return 1 / x; });
  if (name == "exp") RegisterNative(name, [](double x) { return std::exp(x); });
  if (name == "linear") RegisterNative(name, [](double x) { return 3.5 * x - 1; });
  if (name == "long_255") {
    RegisterNative(name, [](double x) {
      double sum = x;
      for (int i = 0; i < kLongRepeats; ++i) {
        sum = sum + std::sin(x) * 0.5 - x * x / 7 + std::exp(x / 10);
      }
      return sum;
    });
  }
}

#ifdef KURVO_BENCH_MUPARSER
void BM_MuparserCompile(benchmark::State& state, const Formula* formula) {
  double x = 1;
  try {
    for (auto _ : state) {
      mu::Parser parser;
      parser.DefineVar("x", &x);
      parser.SetExpr(formula->muparser);
      double y = parser.Eval();  // muparser parses on the first evaluation
      benchmark::DoNotOptimize(y);
    }
  } catch (const mu::Parser::exception_type& e) {
    state.SkipWithError(e.GetMsg().c_str());
  }
}

void BM_Muparser(benchmark::State& state, const Formula* formula) {
  double x = 1;
  mu::Parser parser;
  try {
    parser.DefineVar("x", &x);
    parser.SetExpr(formula->muparser);
    parser.Eval();
  } catch (const mu::Parser::exception_type& e) {
    state.SkipWithError(e.GetMsg().c_str());
    return;
  }
  const std::vector<double>& xs = Xs();
  for (auto _ : state) {
    double sum = 0;
    for (double value : xs) {
      x = value;
      sum += parser.Eval();
    }
    benchmark::DoNotOptimize(sum);
  }
  SetPerEvaluation(state);
}
#endif

// The slowest whole power there is: a base 2^20 units of the last place
// below 1, whose product takes about 10^8 steps of changing size to reach 0,
// with the largest repetition count the operand limit lets through.
void BM_SlowestWholePower(benchmark::State& state) {
  const Real base = Real::FromDouble(1.0 - std::ldexp(1.0, -20));
  for (auto _ : state) {
    kurvo::ResetWholePowers();  // every time from the first step
    kurvo::WholePowerOutcome outcome = kurvo::RaiseToWholePower(base, 999999999999);
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_SlowestWholePower)->Unit(benchmark::kMillisecond);

// The whole powers of a plot of base^(x*100000000) at Scale 1 on a VGA, with
// the slowest base: |x| from 0 to 1.71875 in steps of 1/160, each twice (a
// point on either side of the y axis).
void BM_PlotOfSlowestWholePower(benchmark::State& state) {
  const Real base = Real::FromDouble(1.0 - std::ldexp(1.0, -20));
  std::vector<int64_t> counts;
  for (int column = 356; column <= 630; ++column) {
    const int64_t count = static_cast<int64_t>(column - 356) * 100000000 / 160;
    counts.insert(counts.end(), {count, count});
  }
  for (auto _ : state) {
    kurvo::ResetWholePowers();
    for (int64_t count : counts) {
      kurvo::WholePowerOutcome outcome = kurvo::RaiseToWholePower(base, count);
      benchmark::DoNotOptimize(outcome);
    }
  }
}
BENCHMARK(BM_PlotOfSlowestWholePower)->Unit(benchmark::kMillisecond);

void RegisterAll() {
  for (const Formula& f : Formulas()) {
    const std::string name = f.name;
    benchmark::RegisterBenchmark(("Compile/kurvo/" + name).c_str(), BM_Compile, &f);
#ifdef KURVO_BENCH_MUPARSER
    benchmark::RegisterBenchmark(("Compile/muparser/" + name).c_str(), BM_MuparserCompile, &f);
#endif
  }
  for (const Formula& f : Formulas()) {
    const std::string name = f.name;
    benchmark::RegisterBenchmark(("Eval/kurvo/" + name).c_str(), BM_Evaluate, &f)
        ->Unit(benchmark::kMillisecond);
#ifdef KURVO_BENCH_MUPARSER
    benchmark::RegisterBenchmark(("Eval/muparser/" + name).c_str(), BM_Muparser, &f)
        ->Unit(benchmark::kMillisecond);
#endif
    RegisterNatives(name);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The compiler takes its blocks from the heap of the current machine.
  platform::InstallMachine({});
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
