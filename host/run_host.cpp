#include "host/run_host.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string_view>

#include "host/cli/command_line.h"
#include "host/cli/key_script.h"
#include "host/cli/printable_text.h"
#include "host/cli/standard_output.h"
#include "host/headless_frontend.h"
#include "host/kurvo_version.h"
#include "host/session.h"
#include "platform/exit.h"
#include "platform/machine.h"

namespace host {
namespace {

constexpr const char kTryHelp[] = "Try 'kurvo --help' for more information.\n";

// Every usage error is one line, with whatever it quotes of the command line
// or a key script escaped so that it cannot steer the terminal, and then the
// line that points to --help.
int UsageError(std::ostream& err, const std::string& message) {
  err << "kurvo: " << PrintableText(message) << "\n" << kTryHelp;
  return kExitUsage;
}

std::string KeyScriptSource(const std::string& path) {
  return path == "-" ? "the key script from standard input"
                     : "the key script file " + PrintableExcerpt(path);
}

// Reads at most one byte past the longest script, so that an endless file
// (/dev/zero) is refused rather than read until memory runs out. "-" is
// standard input.
bool ReadKeyScriptFile(const std::string& path, std::string* text, std::string* error) {
  const bool standardInput = path == "-";
  std::FILE* file = standardInput ? stdin : std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *error = "cannot read " + KeyScriptSource(path) + ": " + std::strerror(errno);
    return false;
  }
  text->clear();
  char buffer[4096];
  std::size_t got;
  while (text->size() <= kMostKeyScriptBytes &&
         (got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    text->append(buffer, got);
  }
  bool failed = std::ferror(file) != 0;
  int savedErrno = errno;
  if (!standardInput) std::fclose(file);
  if (failed) {
    *error = "cannot read " + KeyScriptSource(path) + ": " + std::strerror(savedErrno);
    return false;
  }
  return true;
}

DumpEnd EndOf(const platform::MachineStop& stop) {
  switch (stop.reason) {
    case platform::StopReason::kExit:
    case platform::StopReason::kRunTimeError:
      return DumpEnd::kExit;
    case platform::StopReason::kKeysExhausted:
      return DumpEnd::kKeysExhausted;
    case platform::StopReason::kHostClosed:
      return DumpEnd::kHostClosed;
  }
  return DumpEnd::kExit;
}

// --plot as the key script a person would type: Enter closes the title
// screen, Alt-S and a digit set the Scale, then each formula is keyed in
// (Alt-F, Del to clear what the one before left, the formula, Enter) and
// plotted over the graph with Alt-P.
std::string PlotKeyScript(const Options& options) {
  std::string script = "Enter";
  if (options.scaleGiven) {
    int digit = 0;
    for (int value = options.scale; value > 1; value /= 10) ++digit;
    script += " Alt-S \"" + std::to_string(digit) + "\"";
  }
  for (std::size_t i = 0; i < options.plots.size(); ++i) {
    script += i == 0 ? " Alt-F" : " Alt-F Del";
    script += " \"" + options.plots[i] + "\" Enter Alt-P";
  }
  return script;
}

// Each formula of --plot compiles and the editor takes every character of
// it, as the program's own check says on the current machine. Prints what
// is wrong and returns the exit status, or 0 when all is well.
int CheckPlotFormulas(const Options& options, const ProgramEntry& program, std::ostream& err) {
  for (const std::string& formula : options.plots) {
    kurvo::FormulaCheck check;
    platform::RunProgram([&] { check = program.checkFormula(formula); });
    if (!check.compiles) {
      err << "kurvo: --plot '" << PrintableExcerpt(formula) << "'"
          << " does not compile: it stops at position " << check.position << "\n";
      const bool plain =
          std::all_of(formula.begin(), formula.end(), [](char c) { return c >= ' ' && c <= '~'; });
      if (plain && !formula.empty() && check.position >= 1) {
        err << "  " << formula << "\n  " << std::string(check.position - 1, ' ') << "^\n";
      }
      return kExitOutputFailed;
    }
    if (check.refusedPlace != 0) {
      return UsageError(err, "--plot: the function line editor does not take the character " +
                                 PrintableText(formula.substr(check.refusedPlace - 1, 1)) +
                                 " (position " + std::to_string(check.refusedPlace) + ")");
    }
  }
  return 0;
}

// The key script of a headless run, read and parsed in full before anything
// runs.
bool LoadKeyScript(const Options& options, KeyScript* script, std::string* error) {
  std::string text;
  if (!options.plots.empty()) {
    text = PlotKeyScript(options);
  } else if (options.keys) {
    text = *options.keys;
  } else if (!ReadKeyScriptFile(*options.keysFile, &text, error)) {
    return false;
  }
  if (text.size() > kMostKeyScriptBytes) {
    *error = (options.keys ? std::string("the key script") : KeyScriptSource(*options.keysFile)) +
             " is longer than " + std::to_string(kMostKeyScriptBytes >> 20) + " MiB";
    return false;
  }
  ScriptError scriptError;
  if (!ParseKeyScript(text, script, &scriptError)) {
    *error = DescribeScriptError(scriptError);
    return false;
  }
  return true;
}

// A script typed ahead for a person holds keys only: its outputs and waits
// belong to headless runs.
bool KeysOnly(const KeyScript& script, std::string* error) {
  for (const ScriptStep& step : script.steps) {
    if (step.kind == ScriptStep::Kind::kKey) continue;
    const char* what = step.kind == ScriptStep::Kind::kSnapshot ? "snap:"
                       : step.kind == ScriptStep::Kind::kDump   ? "dump:"
                                                                : "wait:";
    *error = "key script token " + std::to_string(step.token) + " (" + what +
             "): a key script typed ahead for a person takes keys only";
    return false;
  }
  return true;
}

// Standard output takes one output, and no picture when it is a terminal.
bool CheckStandardOutput(const Options& options, const KeyScript& script, std::string* error) {
  return CheckOneStandardOutputWriter(options, script, error) &&
         CheckNoPictureToTerminal(options, script, ::isatty(STDOUT_FILENO) == 1, error);
}

int RunVirtualPc(const Options& options, const ProgramEntry& program, std::ostream& err) {
  // First the machine: the program checks the formulas of --plot on it,
  // leaving it as it was.
  platform::Machine& machine = platform::InstallMachine(options.machine);
  std::string error;
  KeyScript script;
  if (!options.plots.empty()) {
    const int code = CheckPlotFormulas(options, program, err);
    if (code != 0) return code;
  }
  // Without a key script a person runs it, in a window or the terminal;
  // the page also gives a person the runs with one, after its keys.
  const bool scripted = options.keys || options.keysFile || !options.plots.empty();
  const bool typedAhead = scripted && program.interactive.scriptedRuns == ScriptedRuns::kTypedAhead;
  const bool interactive = !scripted || typedAhead;
  if (scripted && !LoadKeyScript(options, &script, &error)) return UsageError(err, error);
  if (typedAhead && !KeysOnly(script, &error)) return UsageError(err, error);
  if (!CheckStandardOutput(options, script, &error)) return UsageError(err, error);
  Session session(MakeDiscardingPrinter(), program.reportState, err);
  if (options.printer) {
    std::unique_ptr<PrinterSink> printer = OpenPrinterSink(*options.printer, err, &error);
    if (!printer) return UsageError(err, error);
    session.SetPrinter(std::move(printer));
  } else if (interactive) {
    if (!program.interactive.frontend || !program.interactive.printer) {
      return UsageError(
          err, "this build of kurvo runs only with a key script (--keys, --keys-file or --plot)");
    }
    session.SetPrinter(program.interactive.printer(session));
  }
  session.SetImageShape({options.zoom, options.aspect, options.crop});
  if (options.record) session.StartRecording();
  std::unique_ptr<Frontend> frontend;
  if (interactive) {
    std::unique_ptr<InteractiveFrontend> person =
        program.interactive.frontend(session, options, program.windowIcon, &error);
    if (!person) return UsageError(err, error);
    if (typedAhead) person->TypeAhead(std::move(script));
    frontend = std::move(person);
  } else {
    frontend = std::make_unique<HeadlessFrontend>(session, std::move(script), options.realtime,
                                                  options.frameMilliseconds);
  }

  machine.SetHost(frontend.get());
  machine.SetPortTracing(options.tracePorts);
  program.resetState();
  session.ShowNotesWith([&frontend](const std::string& note) { frontend->ShowNote(note); });
  platform::MachineStop stop = platform::RunProgram(program.run);
  session.ShowNotesWith(nullptr);
  frontend->Finish(machine, stop);

  if (options.screenshot) session.WriteScreenshot(machine, *options.screenshot);
  if (options.output) session.WriteScreenshot(machine, *options.output);
  if (options.record) {
    session.WriteRecording(machine, *options.record, frontend->RunMilliseconds(),
                           options.frameMilliseconds);
  }
  if (options.dump) session.WriteDump(machine, *options.dump, EndOf(stop), stop.exitCode);
  session.Finish();
  machine.SetHost(nullptr);
  return session.outputFailed() ? kExitOutputFailed : stop.exitCode;
}

// What --help, --version, --compile and --eval print goes out in one piece,
// so that a write that fails (a full disk) is caught with its own reason and
// ends the command with status 1 instead of 0.
int PrintOut(std::ostream& out, std::ostream& err, const std::string& text, int code) {
  errno = 0;
  out << text;
  out.flush();
  if (out) return code;
  const int writeErrno = errno;
  err << "kurvo: cannot write to standard output"
      << (writeErrno != 0 ? std::string(": ") + std::strerror(writeErrno) : std::string()) << "\n";
  return kExitOutputFailed;
}

// The command's messages quote its X values: each line is escaped on its own.
void PrintMessages(std::ostream& err, const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    err << PrintableText(std::string_view(text).substr(start, end - start));
    if (end < text.size()) err << "\n";
    start = end + 1;
  }
}

// --compile and --eval run on a machine of their own (the compiled list
// lives on its heap) and end with the command's code, or the run time's
// when it stops them.
int RunFormulaCommand(const Options& options, const ProgramEntry& program, std::ostream& out,
                      std::ostream& err) {
  platform::InstallMachine(options.machine);
  program.resetState();
  int code = 0;
  bool returned = false;
  std::ostringstream printed;
  std::ostringstream messages;
  platform::MachineStop stop = platform::RunProgram([&] {
    if (options.action == Options::Action::kCompile) {
      code = program.compile(options.formula, printed);
    } else {
      code = program.eval(static_cast<int16_t>(options.scale), options.formula, options.xs, printed,
                          messages);
    }
    returned = true;
  });
  PrintMessages(err, messages.str());
  // The command's own usage error (an X that is not a number).
  if (returned && code == kExitUsage) err << kTryHelp;
  return PrintOut(out, err, printed.str(), returned ? code : stop.exitCode);
}

}  // namespace

int RunHost(const std::vector<std::string>& args, const ProgramEntry& program, std::ostream& out,
            std::ostream& err) {
  Options options;
  std::string error;
  if (!ParseCommandLine(args, &options, &error, program.interactive.scriptedRuns)) {
    return UsageError(err, error);
  }
  switch (options.action) {
    case Options::Action::kHelp:
      return PrintOut(out, err, UsageText(), 0);
    case Options::Action::kVersion:
      return PrintOut(out, err,
                      std::string("kurvo ") + kKurvoVersion + "\n" + kKurvoCopyright +
                          "\nFree software under the MIT licence; there is no warranty.\n",
                      0);
    case Options::Action::kCompile:
    case Options::Action::kEval:
      return RunFormulaCommand(options, program, out, err);
    case Options::Action::kRun:
      break;
  }
  return RunVirtualPc(options, program, err);
}

}  // namespace host
