// What the terminal frontend sends for one whole screen of the README's
// plot ((x/2) + Sin(x) on each machine), and how long making it takes:
// braille and blocks at common terminal sizes, sixel images and kitty's
// graphics at common box sizes; and what it sends and takes for one key
// typed in the editor on that screen, at 80x24 and 200x60. The bytes
// counter is the frame's size.
#include <benchmark/benchmark.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/kurvo_program_entry.h"
#include "host/run_host.h"
#include "host/terminal/terminal_image.h"
#include "host/terminal/terminal_kitty.h"
#include "host/terminal/terminal_render.h"
#include "host/terminal/terminal_screen.h"
#include "host/terminal/terminal_sixel.h"
#include "platform/machine.h"
#include "platform/scanout.h"

namespace {

// The screen on that machine after the key script.
platform::IndexedPicture Screen(const std::string& machine, const std::string& script) {
  host::ProgramEntry program = host::KurvoProgramEntry();
  std::ostringstream out, err;
  host::RunHost({"--machine", machine, "--keys", script}, program, out, err);
  return platform::ScanOutIndexed(platform::CurrentMachine());
}

// The screen of the plot on that machine, by the key script a person types.
platform::IndexedPicture PlotScreen(const std::string& machine) {
  return Screen(machine, "Enter Alt-F \"(x/2) + Sin(x)\" Enter Alt-P");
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

// The editor on the plot's screen, the cursor at the end of the formula,
// and the same with one character more: a key typed and Backspace, one
// after the other.
struct EditorKeys {
  platform::IndexedPicture before;
  platform::IndexedPicture after;
};

const EditorKeys& Keys() {
  static const EditorKeys keys = [] {
    const std::string script = "Enter Alt-F \"(x/2) + Sin(x)\" Enter Alt-P Alt-F End";
    EditorKeys k;
    k.before = Screen("vga", script);
    k.after = Screen("vga", script + " \"x\"");
    return k;
  }();
  return keys;
}

// Per editor key: what the frontend sends for the picture after the key,
// from the screen it shows before it (the frontend's own TerminalScreen),
// on a terminal of cells of 10x20 pixels: the rows of text and dots that
// changed, or the parts of the image, each with its cursor position. For
// kitty itself the parts are edits of the image's frame; its kin get each as
// an image of its own, and the whole image again after kKittyMostParts.
void BM_Key(benchmark::State& state, host::TerminalGraphics graphics, bool editsParts) {
  const EditorKeys& keys = Keys();
  const host::TerminalSize size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                                10, 20};
  host::TerminalScreen screen(graphics, editsParts);
  screen.Frame(keys.before, size, true);
  std::size_t bytes = 0;
  std::size_t count = 0;
  bool typed = false;
  for (auto _ : state) {
    typed = !typed;
    const std::string out = screen.Frame(typed ? keys.after : keys.before, size, false);
    bytes += out.size();
    ++count;
    benchmark::DoNotOptimize(out);
  }
  state.counters["bytes"] = static_cast<double>(bytes) / static_cast<double>(count);
  state.SetLabel(std::to_string(size.columns) + "x" + std::to_string(size.rows));
}

void KeySizes(benchmark::internal::Benchmark* b) {
  b->Args({80, 24});
  b->Args({200, 60});
}

// The whole image in kitty's graphics protocol: the first one, and what
// kitty's kin are sent for every change.
void BM_KittyFrame(benchmark::State& state) {
  const platform::IndexedPicture picture = PlotScreen(kMachines[state.range(0)]);
  const int width = static_cast<int>(state.range(1));
  const int height = width * 3 / 4;
  std::size_t bytes = 0;
  for (auto _ : state) {
    host::ScaledImage image;
    std::vector<host::ImageRect> changed;
    image.Update(picture, width, height, 20, &changed);
    const std::string out = host::KittyImage(image, host::kKittyImageId);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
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
BENCHMARK_CAPTURE(BM_Key, braille, host::TerminalGraphics::kBraille, false)
    ->Apply(KeySizes)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Key, blocks, host::TerminalGraphics::kBlocks, false)
    ->Apply(KeySizes)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KittyFrame)->Apply(SixelSizes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Key, sixel, host::TerminalGraphics::kSixel, false)
    ->Apply(KeySizes)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Key, kitty, host::TerminalGraphics::kKitty, true)
    ->Apply(KeySizes)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Key, kin, host::TerminalGraphics::kKitty, false)
    ->Apply(KeySizes)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
