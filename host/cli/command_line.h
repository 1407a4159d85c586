// The virtual PC's command line. Every option is one row of the option table
// in command_line.cpp: its name (and a short alias, if any), what its value
// is called, its --help lines and the handler that reads it. The parser and
// the --help text go by that table; adding an option is one row and its
// handler, a line in docs/host.md and an entry in man/kurvo.1.in.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/cli/terminal_graphics.h"
#include "host/pictures/screen_crop.h"
#include "platform/machine_config.h"

namespace host {

struct Options {
  enum class Action { kRun, kHelp, kVersion, kCompile, kEval };
  Action action = Action::kRun;

  std::string machineList = "vga";
  platform::MachineConfig machine;
  std::optional<std::string> keys;      // --keys: the script itself
  std::optional<std::string> keysFile;  // --keys-file: where to read it
  std::optional<std::string> screenshot;
  std::optional<std::string> dump;
  std::optional<std::string> printer;
  bool tracePorts = false;
  bool realtime = false;
  // Runs without a key script are interactive: a window where one opens,
  // else the terminal, unless --window or --terminal says which.
  enum class Screen { kAuto, kWindow, kTerminal };
  Screen screen = Screen::kAuto;

  // --terminal-graphics: how a terminal shows graphics; unset, kurvo asks
  // the terminal.
  std::optional<TerminalGraphics> terminalGraphics;

  // --plot FORMULA..., a headless run of a key script that plots each in
  // turn, its screen written to --output.
  std::vector<std::string> plots;
  std::optional<std::string> output;

  // The shape of every picture of the screen written (screenshots, snap:,
  // F12, --output, --record): each dot as zoom x zoom pixels, with aspect
  // the rows stretched to 4:3, and with crop only the graph's rows.
  int zoom = 1;
  bool aspect = false;
  ScreenCrop crop = ScreenCrop::kScreen;

  // --record FILE: every change of the screen as a frame of an animation;
  // in a key script run each key takes frameMilliseconds.
  std::optional<std::string> record;
  int frameMilliseconds = kDefaultFrameMilliseconds;
  static constexpr int kDefaultFrameMilliseconds = 150;

  std::string formula;          // --compile / --eval TEXT
  std::vector<std::string> xs;  // --eval X...
  int scale = 10;
  bool scaleGiven = false;  // --scale (for --plot: Alt-S with its digit)
};

// What a build does with a run that has a key script (--keys, --keys-file,
// --plot): the native build runs it headless; the page types its keys ahead
// and the person goes on, so --plot needs no --output there.
enum class ScriptedRuns { kHeadless, kTypedAhead };

// Parses argv[1..] in the forms getopt_long takes: "--name VALUE",
// "--name=VALUE", a long name shortened to any start no other option has
// ("--vers"), "-o VALUE" and "-oVALUE", short flags together ("-hV"), and
// "--" ending the options. On a usage error returns false with a one-line
// message (without the program name) in *error; *options is then
// unchanged. --help and --version answer at once, whatever follows them:
// only options->action is set.
bool ParseCommandLine(const std::vector<std::string>& args, Options* options, std::string* error,
                      ScriptedRuns scriptedRuns = ScriptedRuns::kHeadless);

// The --help text, the options in the order of the table.
std::string UsageText();

// The long names of the table's options ("--machine", ...), in that order.
std::vector<std::string> OptionNames();

}  // namespace host
