// The whole command line of the virtual PC, from arguments to exit code.
// The program is reached only through the entry points handed in, so that
// tests can run the host around a stand-in program.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/cli/command_line.h"
#include "host/frontend.h"
#include "host/interactive_frontend.h"
#include "host/printer/printer_sink.h"
#include "host/session.h"
#include "host/state/state_dump.h"
#include "host/window_icon.h"
#include "shell/program_entry.h"

namespace host {

// How a run without a key script reaches a person: the window or the
// terminal of the native build (host/interactive_start.h), the page's canvas
// in the web build (web/web_start.h). Where a build has none (the fuzz
// targets, the benchmarks, the icon maker), such a run is a usage error.
struct InteractiveStart {
  // nullptr with a one-line reason when no frontend can be had.
  std::function<std::unique_ptr<InteractiveFrontend>(Session& session, const Options& options,
                                                     const WindowIcon& icon, std::string* error)>
      frontend;
  // The printer of an interactive run without --printer; it tells the
  // person through the session where each printout went.
  std::function<std::unique_ptr<PrinterSink>(Session& session)> printer;
  // A run with a key script (--keys, --keys-file, --plot) is a person's run
  // too: the script's keys are typed ahead (InteractiveFrontend::TypeAhead)
  // and the person goes on from where they leave the program. The page does
  // this, for its links carry key scripts; elsewhere such runs are headless.
  ScriptedRuns scriptedRuns = ScriptedRuns::kHeadless;
};

struct ProgramEntry {
  std::function<void()> resetState;
  std::function<void()> run;
  ProgramReport reportState;
  std::function<int(std::string_view text, std::ostream& out)> compile;
  std::function<int(int16_t scale, std::string_view text, const std::vector<std::string>& xs,
                    std::ostream& out, std::ostream& err)>
      eval;
  // Whether a formula of --plot compiles and every character of it can be
  // typed, on the machine of the run before the program starts.
  std::function<kurvo::FormulaCheck(std::string_view text)> checkFormula;
  // What a window shows as its icon; none when size is 0.
  WindowIcon windowIcon;
  // Set by the executables that offer a person a screen.
  InteractiveStart interactive;
};

// Exit codes of the host itself.
constexpr int kExitOutputFailed = 1;
constexpr int kExitUsage = 2;

// args excludes the program name.
int RunHost(const std::vector<std::string>& args, const ProgramEntry& program, std::ostream& out,
            std::ostream& err);

}  // namespace host
