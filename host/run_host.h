// The whole command line of the virtual PC, from arguments to exit code.
// The program is reached only through the entry points handed in, so that
// tests can run the host around a stand-in program.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/state_dump.h"
#include "host/window_icon.h"

namespace host {

struct ProgramEntry {
  std::function<void()> resetState;
  std::function<void()> run;
  ProgramReport reportState;
  std::function<int(std::string_view text, std::ostream& out)> compile;
  std::function<int(int16_t scale, std::string_view text, const std::vector<std::string>& xs,
                    std::ostream& out, std::ostream& err)>
      eval;
  // What a window shows as its icon; none when size is 0.
  WindowIcon windowIcon;
};

// Exit codes of the host itself.
constexpr int kExitOutputFailed = 1;
constexpr int kExitUsage = 2;

// args excludes the program name.
int RunHost(const std::vector<std::string>& args, const ProgramEntry& program, std::ostream& out,
            std::ostream& err);

}  // namespace host
