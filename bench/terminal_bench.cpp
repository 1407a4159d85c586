// What the terminal frontend sends for one whole screen of the README's
// plot ((x/2) + Sin(x) on each machine), and how long making it takes:
// braille and blocks at common terminal sizes, sixel images at common box
// sizes. The bytes counter is the frame's size.
#include <benchmark/benchmark.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/kurvo_program_entry.h"
#include "host/run_host.h"
#include "host/terminal/terminal_render.h"
#include "host/terminal/terminal_sixel.h"
#include "platform/machine.h"
#include "platform/scanout.h"

namespace {

// The screen of the plot on that machine, by the key script a person types.
platform::IndexedPicture PlotScreen(const std::string& machine) {
  host::ProgramEntry program = host::KurvoProgramEntry();
  std::ostringstream out, err;
  host::RunHost({"--machine", machine, "--keys", "Enter Alt-F \"(x/2) + Sin(x)\" Enter Alt-P"},
                program, out, err);
  return platform::ScanOutIndexed(platform::CurrentMachine());
}

const char* const kMachines[] = {"vga", "ega", "cga", "hgc"};

void BM_CharacterFrame(benchmark::State& state, host::TerminalGraphics graphics) {
  const platform::IndexedPicture picture = PlotScreen(kMachines[state.range(0)]);
  const int columns = static_cast<int>(state.range(1));
  const int rows = static_cast<int>(state.range(2));
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::vector<std::string> frame = host::RenderTerminalRows(picture, columns, rows, graphics);
    bytes = 0;
    for (const std::string& row : frame) bytes += row.size() + 8;  // and its cursor position
    benchmark::DoNotOptimize(frame);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetLabel(std::string(kMachines[state.range(0)]) + " " + std::to_string(columns) + "x" +
                 std::to_string(rows));
}

void BM_SixelFrame(benchmark::State& state) {
  const platform::IndexedPicture picture = PlotScreen(kMachines[state.range(0)]);
  const int width = static_cast<int>(state.range(1));
  const int height = width * 3 / 4;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string image = host::EncodeSixel(picture, width, height);
    bytes = image.size();
    benchmark::DoNotOptimize(image);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetLabel(std::string(kMachines[state.range(0)]) + " " + std::to_string(width) + "x" +
                 std::to_string(height));
}

void CharacterSizes(benchmark::internal::Benchmark* b) {
  for (int machine = 0; machine < 4; ++machine) {
    b->Args({machine, 80, 24});
    b->Args({machine, 120, 40});
  }
}

void SixelSizes(benchmark::internal::Benchmark* b) {
  for (int machine = 0; machine < 4; ++machine) {
    b->Args({machine, 640});
    b->Args({machine, 960});
  }
}

BENCHMARK_CAPTURE(BM_CharacterFrame, braille, host::TerminalGraphics::kBraille)
    ->Apply(CharacterSizes)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CharacterFrame, blocks, host::TerminalGraphics::kBlocks)
    ->Apply(CharacterSizes)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SixelFrame)->Apply(SixelSizes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
