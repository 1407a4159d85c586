// Any bytes as kurvo's command line, split into arguments at NUL bytes, run
// through the whole host as kurvo's main runs it. A run that would touch
// the world (a window or terminal, real time, standard output as the
// printer, a file outside the private folder) is only parsed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_folder.h"
#include "host/cli/command_line.h"
#include "host/cli/key_script.h"
#include "host/kurvo_program_entry.h"
#include "host/run_host.h"

namespace {

constexpr std::size_t kMostKeys = 200;

bool PlainOrAbsent(const std::optional<std::string>& path) {
  return !path || fuzz::IsPlainName(*path);
}

// Only headless runs whose every file is a plain name in the private folder.
bool SafeToRun(const host::Options& options) {
  if (options.action != host::Options::Action::kRun) return true;
  // Without a key script or --plot: a window or the terminal.
  if (!options.keys && !options.keysFile && options.plots.empty()) return false;
  if (options.realtime || options.printer == "-" || options.output == "-") return false;
  if (!PlainOrAbsent(options.keysFile) || !PlainOrAbsent(options.screenshot) ||
      !PlainOrAbsent(options.dump) || !PlainOrAbsent(options.printer) ||
      !PlainOrAbsent(options.output) || !PlainOrAbsent(options.record)) {
    return false;
  }
  if (!options.keys) return true;
  host::KeyScript script;
  host::ScriptError error;
  if (!host::ParseKeyScript(*options.keys, &script, &error)) return true;  // a usage error
  if (script.steps.size() > kMostKeys) return false;
  for (const host::ScriptStep& step : script.steps) {
    const bool output = step.kind == host::ScriptStep::Kind::kSnapshot ||
                        step.kind == host::ScriptStep::Kind::kDump;
    if (output && !fuzz::IsPlainName(step.path)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::EnterPrivateFolder();
  std::vector<std::string> args;
  if (size > 0) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (;;) {
      const std::size_t end = rest.find('\0');
      args.emplace_back(rest.substr(0, end));
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
  }

  host::Options options;
  std::string error;
  const bool parsed = host::ParseCommandLine(args, &options, &error);
  if (parsed != error.empty()) {
    std::fprintf(stderr, "ParseCommandLine returned %d with the message '%s'\n", parsed,
                 error.c_str());
    std::abort();
  }
  if (parsed && !SafeToRun(options)) return 0;

  host::ProgramEntry program = host::KurvoProgramEntry();
  std::ostringstream out;
  std::ostringstream err;
  const int code = host::RunHost(args, program, out, err);
  if (!parsed && (code != host::kExitUsage || err.str().rfind("kurvo: ", 0) != 0)) {
    std::fprintf(stderr, "a bad command line gave exit code %d and '%s'\n", code,
                 err.str().c_str());
    std::abort();
  }
  fuzz::EmptyPrivateFolder();
  return 0;
}
