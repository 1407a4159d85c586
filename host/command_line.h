// The virtual PC's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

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

  std::string formula;          // --compile / --eval TEXT
  std::vector<std::string> xs;  // --eval X...
  int scale = 10;
};

// Parses argv[1..]. On a usage error returns false with a one-line message
// (without the program name) in *error.
bool ParseCommandLine(const std::vector<std::string>& args, Options* options, std::string* error);

// The --help text.
std::string UsageText();

}  // namespace host
