#include "host/cli/command_line.h"

#include <cctype>
#include <optional>
#include <span>
#include <string_view>

#include "host/cli/path_names.h"
#include "host/cli/printable_text.h"
#include "host/kurvo_version.h"
#include "shell/program_entry.h"

namespace host {
namespace {

struct OptionRow;

// The command line as far as it has been read: the options so far, and what
// the checks after the last argument need to know of them.
struct Reading {
  Options parsed;
  bool compile = false;
  bool eval = false;
  bool scale = false;
  bool machineGiven = false;
  bool frameMillisecondsGiven = false;
  // The options given so far, and how the first that sets up the virtual
  // PC was named.
  std::vector<const OptionRow*> seen;
  std::string firstMachineOption;
  // The arguments after the one being handled (for --eval's Xs).
  std::span<const std::string> rest;
  // Set by a handler: the arguments after this one are not options.
  bool stop = false;
  // Set by --help and --version: they answer whatever else the line holds.
  bool answerNow = false;
};

enum class Takes {
  kNothing,       // a flag: "--name" alone; "--name=..." is an error
  kValue,         // "--name VALUE" or "--name=VALUE", not empty
  kValueOrEmpty,  // the same, and the value may be empty
};

// Reads an option's value into the reading. False with a message in *error
// for a bad value.
using Handler = bool (*)(Reading& reading, const std::string& value, std::string* error);

// One option of the command line. The parser, the checks and the --help
// text all go by these rows; docs/host.md lists the same options.
struct OptionRow {
  std::string_view name;      // "--dump"
  std::string_view alias;     // a short form such as "-o" (its value is the next argument), or ""
  std::string_view argument;  // what the value is called in --help ("FILE"), "" for a flag
  Takes takes;
  bool setsUpMachine;  // configures the virtual PC, so not for --compile/--eval
  // The --help lines after the option's name, '\n' between them.
  std::string_view help;
  Handler handle;
  // More --help lines made when the text is (the machine names, the length
  // of the function line), or null.
  std::string (*moreHelp)() = nullptr;
  // It may be given more than once (each value counts).
  bool repeats = false;
};

// --help: the option column, then the help lines from this column on.
constexpr std::size_t kHelpColumn = 23;
constexpr std::size_t kHelpWidth = 79;

bool ParseScale(std::string_view text, int* scale) {
  for (int value : {1, 10, 100, 1000, 10000}) {
    if (text == std::to_string(value)) {
      *scale = value;
      return true;
    }
  }
  return false;
}

bool SetMachine(Reading& reading, const std::string& value, std::string* error) {
  std::string reason;
  if (!platform::ParseMachineList(value, &reading.parsed.machine, &reason)) {
    *error = "--machine: " + reason;
    return false;
  }
  reading.parsed.machineList = value;
  reading.machineGiven = true;
  return true;
}

bool SetScreen(Reading& reading, Options::Screen screen, std::string* error) {
  if (reading.parsed.screen != Options::Screen::kAuto) {
    *error = "--window and --terminal cannot be used together";
    return false;
  }
  reading.parsed.screen = screen;
  return true;
}

bool SetWindow(Reading& reading, const std::string&, std::string* error) {
  return SetScreen(reading, Options::Screen::kWindow, error);
}

bool SetTerminal(Reading& reading, const std::string&, std::string* error) {
  return SetScreen(reading, Options::Screen::kTerminal, error);
}

bool SetKeys(Reading& reading, const std::string& value, std::string*) {
  reading.parsed.keys = value;
  return true;
}

bool SetKeysFile(Reading& reading, const std::string& value, std::string*) {
  reading.parsed.keysFile = value;
  return true;
}

// Screenshots are PNG files: a name ending otherwise would get PNG bytes
// under another kind's name. "-" is standard output.
bool SetScreenshot(Reading& reading, const std::string& value, std::string* error) {
  if (value != "-" && !HasPngSuffix(value)) {
    *error = "--screenshot: '" + PrintableExcerpt(value) +
             "' does not end in .png (screenshots are PNG files)";
    return false;
  }
  reading.parsed.screenshot = value;
  return true;
}

bool SetDump(Reading& reading, const std::string& value, std::string*) {
  reading.parsed.dump = value;
  return true;
}

bool SetPrinter(Reading& reading, const std::string& value, std::string*) {
  reading.parsed.printer = value;
  return true;
}

bool SetTracePorts(Reading& reading, const std::string&, std::string*) {
  reading.parsed.tracePorts = true;
  return true;
}

bool SetRealtime(Reading& reading, const std::string&, std::string*) {
  reading.parsed.realtime = true;
  return true;
}

bool SetCompile(Reading& reading, const std::string& value, std::string*) {
  reading.compile = true;
  reading.parsed.formula = value;
  return true;
}

// Every argument after the formula is an x, even one that starts with '-';
// only the first "--" is none: there as anywhere it ends the options.
bool SetEval(Reading& reading, const std::string& value, std::string*) {
  reading.eval = true;
  reading.parsed.formula = value;
  bool optionsEnded = false;
  for (const std::string& x : reading.rest) {
    if (x == "--" && !optionsEnded) {
      optionsEnded = true;
    } else {
      reading.parsed.xs.push_back(x);
    }
  }
  reading.stop = true;
  return true;
}

bool SetScale(Reading& reading, const std::string& value, std::string* error) {
  reading.scale = true;
  reading.parsed.scaleGiven = true;
  if (!ParseScale(value, &reading.parsed.scale)) {
    *error = "--scale: '" + PrintableExcerpt(value) + "' is not 1, 10, 100, 1000 or 10000";
    return false;
  }
  return true;
}

// A whole number from `lowest` to `highest`, in decimal digits only.
bool ParseWholeNumber(std::string_view text, int lowest, int highest, int* number) {
  if (text.empty() || text.size() > 9 || (text.size() > 1 && text[0] == '0')) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < lowest || value > highest) return false;
  *number = value;
  return true;
}

bool SetTerminalGraphics(Reading& reading, const std::string& value, std::string* error) {
  if (value == "sixel") {
    reading.parsed.terminalGraphics = TerminalGraphics::kSixel;
  } else if (value == "kitty") {
    reading.parsed.terminalGraphics = TerminalGraphics::kKitty;
  } else if (value == "braille") {
    reading.parsed.terminalGraphics = TerminalGraphics::kBraille;
  } else if (value == "blocks") {
    reading.parsed.terminalGraphics = TerminalGraphics::kBlocks;
  } else {
    *error = "--terminal-graphics: '" + PrintableExcerpt(value) +
             "' is not sixel, kitty, braille or blocks";
    return false;
  }
  return true;
}

bool AddPlot(Reading& reading, const std::string& value, std::string*) {
  reading.parsed.plots.push_back(value);
  return true;
}

bool SetOutput(Reading& reading, const std::string& value, std::string* error) {
  if (value != "-" && !HasPngSuffix(value)) {
    *error = "--output: '" + PrintableExcerpt(value) +
             "' does not end in .png (the screen goes out as a PNG file)";
    return false;
  }
  reading.parsed.output = value;
  return true;
}

bool SetZoom(Reading& reading, const std::string& value, std::string* error) {
  if (!ParseWholeNumber(value, 1, 8, &reading.parsed.zoom)) {
    *error = "--zoom: '" + PrintableExcerpt(value) + "' is not a whole number from 1 to 8";
    return false;
  }
  return true;
}

bool SetAspect(Reading& reading, const std::string&, std::string*) {
  reading.parsed.aspect = true;
  return true;
}

bool SetCrop(Reading& reading, const std::string& value, std::string* error) {
  if (value == "screen") {
    reading.parsed.crop = ScreenCrop::kScreen;
  } else if (value == "graph") {
    reading.parsed.crop = ScreenCrop::kGraph;
  } else {
    *error = "--crop: '" + PrintableExcerpt(value) + "' is not screen or graph";
    return false;
  }
  return true;
}

bool SetRecord(Reading& reading, const std::string& value, std::string* error) {
  if (value != "-" && !HasSuffixIgnoringCase(value, ".apng") && !HasPngSuffix(value)) {
    *error = "--record: '" + PrintableExcerpt(value) +
             "' does not end in .apng or .png (an animated PNG)";
    return false;
  }
  reading.parsed.record = value;
  return true;
}

bool SetFrameMilliseconds(Reading& reading, const std::string& value, std::string* error) {
  reading.frameMillisecondsGiven = true;
  if (!ParseWholeNumber(value, 1, 60000, &reading.parsed.frameMilliseconds)) {
    *error = "--frame-ms: '" + PrintableExcerpt(value) + "' is not a whole number from 1 to 60000";
    return false;
  }
  return true;
}

bool AnswerHelp(Reading& reading, const std::string&, std::string*) {
  reading.parsed.action = Options::Action::kHelp;
  reading.answerNow = reading.stop = true;
  return true;
}

bool AnswerVersion(Reading& reading, const std::string&, std::string*) {
  reading.parsed.action = Options::Action::kVersion;
  reading.answerNow = reading.stop = true;
  return true;
}

// The machine names, wrapped under the help of --machine.
std::string MachineNamesHelp() {
  std::string lines = "Names:";
  std::size_t lineStart = 0;
  const std::vector<std::string> names = platform::MachineNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string word = names[i] + (i + 1 < names.size() ? "," : "");
    if (kHelpColumn + lines.size() - lineStart + 1 + word.size() > kHelpWidth) {
      lines += "\n";
      lineStart = lines.size();
    } else {
      lines += ' ';
    }
    lines += word;
  }
  return lines;
}

// The end of --compile's help: how long the function line is.
std::string FunctionLineHelp() {
  return std::to_string(kurvo::kFunctionLineLength) + " characters, as the function line holds)";
}

constexpr Takes kFlag = Takes::kNothing;
constexpr Takes kValue = Takes::kValue;
constexpr Takes kValueOrEmpty = Takes::kValueOrEmpty;
constexpr bool kSetsUpMachine = true;
constexpr bool kNoMachine = false;

// In the order of --help.
const OptionRow kOptions[] = {
    {"--machine", "", "LIST", kValue, kSetsUpMachine,
     "the display adapters fitted, A or A+B; the first is in\n"
     "use at start (default vga).",
     SetMachine, MachineNamesHelp},
    {"--window", "", "", kFlag, kSetsUpMachine,
     "show the screen in a window (the default where one\n"
     "opens)",
     SetWindow},
    {"--terminal", "", "", kFlag, kSetsUpMachine,
     "show the screen in this terminal instead of a window", SetTerminal},
    {"--terminal-graphics", "", "KIND", kValue, kSetsUpMachine,
     "how the terminal shows graphics: sixel, kitty, braille\n"
     "or blocks (default: what the terminal says it draws,\n"
     "blocks on the Linux console, else braille)",
     SetTerminalGraphics},
    {"--keys", "", "SCRIPT", kValueOrEmpty, kSetsUpMachine,
     "run headless, taking the keys from SCRIPT", SetKeys},
    {"--keys-file", "", "FILE", kValue, kSetsUpMachine,
     "run headless, taking the key script from FILE (at most\n"
     "1 MiB; - is standard input)",
     SetKeysFile},
    {"--plot", "", "FORMULA", kValueOrEmpty, kSetsUpMachine,
     "plot FORMULA headless (Enter, Alt-F, the formula, Enter,\n"
     "Alt-P) and write the screen to --output; several overlay",
     AddPlot, nullptr, true},
    {"--output", "-o", "FILE.png", kValue, kSetsUpMachine,
     "with --plot: the PNG file of the screen (- is standard\n"
     "output)",
     SetOutput},
    {"--screenshot", "", "FILE.png", kValue, kSetsUpMachine,
     "at the end, write the screen to FILE.png as PNG (- is\n"
     "standard output)",
     SetScreenshot},
    {"--zoom", "", "N", kValue, kSetsUpMachine,
     "pictures of the screen with each dot as N x N pixels\n"
     "(1 to 8)",
     SetZoom},
    {"--aspect", "", "", kFlag, kSetsUpMachine,
     "pictures of the screen stretched to 4:3 by repeating\n"
     "rows, as the monitor shows them",
     SetAspect},
    {"--crop", "", "AREA", kValue, kSetsUpMachine,
     "what pictures of the screen show: screen (all of it,\n"
     "the default) or graph (no status line, no function line)",
     SetCrop},
    {"--record", "", "FILE", kValue, kSetsUpMachine,
     "write every change of the screen to FILE, an animated\n"
     "PNG (.apng; - is standard output), each frame up as long\n"
     "as the screen was",
     SetRecord},
    {"--frame-ms", "", "N", kValue, kSetsUpMachine,
     "with --record and a key script: each key takes N ms\n"
     "(default 150)",
     SetFrameMilliseconds},
    {"--dump", "", "FILE", kValue, kSetsUpMachine,
     "at the end, write the state dump to FILE as JSON (- is\n"
     "standard output)",
     SetDump},
    {"--printer", "", "PATH", kValue, kSetsUpMachine,
     "where the printer output goes: PATH.png renders the\n"
     "printed pages, - is standard output, any other file gets\n"
     "the raw bytes appended",
     SetPrinter},
    {"--trace-ports", "", "", kFlag, kSetsUpMachine,
     "list every port access of the program in the dump", SetTracePorts},
    {"--realtime", "", "", kFlag, kSetsUpMachine, "honour the program's delays in real time",
     SetRealtime},
    {"--compile", "", "TEXT", kValueOrEmpty, kNoMachine,
     "print the evaluation list of the formula TEXT (at most", SetCompile, FunctionLineHelp},
    {"--eval", "", "TEXT X...", kValueOrEmpty, kNoMachine,
     "print F(x) of the formula TEXT for each X", SetEval},
    {"--scale", "", "N", kValue, kNoMachine,
     "with --plot, or --eval before it: the Scale (1, 10, 100,\n"
     "1000, 10000; default 10)",
     SetScale},
    {"--help", "-h", "", kFlag, kNoMachine, "show this help", AnswerHelp},
    {"--version", "-V", "", kFlag, kNoMachine, "show the version, copyright and licence",
     AnswerVersion},
};

// An option as the command line gives it: its row, how messages name it
// (a long option by its whole name, a short one as written), and the value
// the argument itself holds ("--name=VALUE", "-oVALUE"), if any.
struct GivenOption {
  const OptionRow* row = nullptr;
  std::string name;
  std::optional<std::string> attached;
};

// "--name" or "--name=VALUE", the name whole or cut short to a start that
// no other option's name has. A whole name is its option even when others
// start with it (--keys and --keys-file).
bool FindLongOption(std::string_view arg, GivenOption* given, std::string* error) {
  const std::size_t equals = arg.find('=');
  const std::string_view name = arg.substr(0, equals);
  std::vector<const OptionRow*> found;
  for (const OptionRow& option : kOptions) {
    if (option.name == name) {
      found = {&option};
      break;
    }
    if (name.size() > 2 && option.name.starts_with(name)) found.push_back(&option);
  }
  if (found.empty()) {
    *error = "unknown option '" + PrintableExcerpt(name.size() > 2 ? name : arg) + "'";
    return false;
  }
  if (found.size() > 1) {
    *error = "option '" + PrintableExcerpt(name) + "' is ambiguous: it could be ";
    for (std::size_t i = 0; i < found.size(); ++i) {
      if (i > 0) *error += i + 1 < found.size() ? ", " : " or ";
      *error += found[i]->name;
    }
    return false;
  }
  given->row = found.front();
  given->name = found.front()->name;
  if (equals != std::string_view::npos) given->attached = std::string(arg.substr(equals + 1));
  return true;
}

// Checks that an option is given once (unless it repeats) and has the value
// it takes: the one the argument holds, or the next argument (args[*next],
// and *next moves on). Then hands the value to the option's handler.
bool ApplyOption(const std::vector<std::string>& args, std::size_t* next, const GivenOption& given,
                 Reading& reading, std::string* error) {
  const OptionRow& option = *given.row;
  for (const OptionRow* before : reading.seen) {
    if (before == &option && !option.repeats) {
      *error = given.name + " is given twice";
      return false;
    }
  }
  reading.seen.push_back(&option);
  if (option.setsUpMachine && reading.firstMachineOption.empty()) {
    reading.firstMachineOption = given.name;
  }
  std::string value;
  if (option.takes == Takes::kNothing) {
    if (given.attached) {
      *error = given.name + " takes no value";
      return false;
    }
  } else if (given.attached) {
    value = *given.attached;
  } else if (*next < args.size()) {
    value = args[(*next)++];
  } else {
    *error = given.name + " needs a value";
    return false;
  }
  if (option.takes == Takes::kValue && value.empty()) {
    *error = given.name + " needs a value";
    return false;
  }
  reading.rest = std::span<const std::string>(args).subspan(*next);
  return option.handle(reading, value, error);
}

// "-h", "-hV", "-o VALUE", "-oVALUE": short options one after another, up
// to one that takes a value, which is the rest of the argument or else the
// next one.
bool ReadShortOptions(const std::vector<std::string>& args, std::size_t* next, std::string_view arg,
                      Reading& reading, std::string* error) {
  for (std::size_t at = 1; at < arg.size() && !reading.stop; ++at) {
    GivenOption given;
    given.name = std::string("-") + arg[at];
    for (const OptionRow& option : kOptions) {
      if (option.alias == given.name) given.row = &option;
    }
    if (given.row == nullptr) {
      // The whole argument when it is no short option at all ("-plot").
      *error = "unknown option '" + PrintableExcerpt(at == 1 ? std::string(arg) : given.name) + "'";
      return false;
    }
    const bool takesValue = given.row->takes != Takes::kNothing;
    if (takesValue && at + 1 < arg.size()) given.attached = std::string(arg.substr(at + 1));
    if (!ApplyOption(args, next, given, reading, error)) return false;
    if (takesValue) break;
  }
  return true;
}

// Reads the arguments into *reading up to the end or to an option that
// ends the line (--help, --version, --eval's Xs). "--" ends the options:
// kurvo takes no other arguments, so whatever follows it is an error, as an
// argument that is no option is anywhere.
bool ReadArguments(const std::vector<std::string>& args, Reading& reading, std::string* error) {
  for (std::size_t next = 0; next < args.size() && !reading.stop;) {
    const std::string& arg = args[next++];
    if (arg == "--") {
      if (next == args.size()) return true;
      *error = "unexpected argument '" + PrintableExcerpt(args[next]) + "'";
      return false;
    }
    if (arg.size() > 2 && arg[0] == '-' && arg[1] == '-') {
      GivenOption given;
      if (!FindLongOption(arg, &given, error) || !ApplyOption(args, &next, given, reading, error)) {
        return false;
      }
    } else if (arg.size() >= 2 && arg[0] == '-') {
      if (!ReadShortOptions(args, &next, arg, reading, error)) return false;
    } else {
      *error = "unexpected argument '" + PrintableExcerpt(arg) + "'";
      return false;
    }
  }
  return true;
}

// The rules between options, once every argument has been read.
bool CheckCombinations(const Reading& reading, ScriptedRuns scriptedRuns, std::string* error) {
  const Options& parsed = reading.parsed;
  const std::string& firstMachineOption = reading.firstMachineOption;
  if (parsed.keys && parsed.keysFile) {
    *error = "--keys and --keys-file cannot be used together";
    return false;
  }
  if ((parsed.keys || parsed.keysFile) && parsed.screen != Options::Screen::kAuto) {
    *error = std::string(parsed.screen == Options::Screen::kWindow ? "--window" : "--terminal") +
             " is for interactive runs, so " + (parsed.keys ? "--keys" : "--keys-file") +
             " cannot go with it";
    return false;
  }
  // Two outputs on standard output would run into each other.
  std::vector<std::string> toStandardOutput;
  if (parsed.screenshot == "-") toStandardOutput.push_back("--screenshot -");
  if (parsed.dump == "-") toStandardOutput.push_back("--dump -");
  if (parsed.printer == "-") toStandardOutput.push_back("--printer -");
  if (parsed.output == "-") toStandardOutput.push_back("--output -");
  if (parsed.record == "-") toStandardOutput.push_back("--record -");
  if (toStandardOutput.size() > 1) {
    *error = toStandardOutput[0] + " and " + toStandardOutput[1] +
             " cannot both write to standard output";
    return false;
  }
  if (reading.compile && reading.eval) {
    *error = "--compile and --eval cannot be used together";
    return false;
  }
  const bool plot = !parsed.plots.empty();
  if (reading.scale && !reading.eval && !plot) {
    *error = "--scale goes with --plot, or with --eval (and stands before it)";
    return false;
  }
  if (plot) {
    const char* other = parsed.keys                                   ? "--keys"
                        : parsed.keysFile                             ? "--keys-file"
                        : parsed.screen == Options::Screen::kWindow   ? "--window"
                        : parsed.screen == Options::Screen::kTerminal ? "--terminal"
                        : parsed.screenshot                           ? "--screenshot"
                                                                      : nullptr;
    if (other != nullptr) {
      *error = std::string("--plot runs a key script of its own and writes --output, so ") + other +
               " cannot go with it";
      return false;
    }
    if (!parsed.output && scriptedRuns == ScriptedRuns::kHeadless) {
      *error = "--plot needs --output FILE.png (or -o FILE.png; - for standard output)";
      return false;
    }
    for (const std::string& formula : parsed.plots) {
      if (formula.size() > kurvo::kEditorLength) {
        *error = "--plot: the formula has " + std::to_string(formula.size()) +
                 " characters, but the function line editor takes " +
                 std::to_string(kurvo::kEditorLength);
        return false;
      }
    }
  } else if (parsed.output) {
    *error = "--output goes with --plot";
    return false;
  }
  if (parsed.terminalGraphics &&
      (parsed.keys || parsed.keysFile || plot || parsed.screen == Options::Screen::kWindow)) {
    *error = std::string("--terminal-graphics is for runs in a terminal, so ") +
             (parsed.keys       ? "--keys"
              : parsed.keysFile ? "--keys-file"
              : plot            ? "--plot"
                                : "--window") +
             " cannot go with it";
    return false;
  }
  if (reading.frameMillisecondsGiven && !parsed.record) {
    *error = "--frame-ms goes with --record";
    return false;
  }
  const std::string formulaOption = reading.compile ? "--compile" : "--eval";
  if ((reading.compile || reading.eval) && parsed.formula.size() > kurvo::kFunctionLineLength) {
    *error = formulaOption + ": the formula has " + std::to_string(parsed.formula.size()) +
             " characters, but the function line holds " +
             std::to_string(kurvo::kFunctionLineLength);
    return false;
  }
  if ((reading.compile || reading.eval) && !firstMachineOption.empty()) {
    *error = formulaOption + " runs no virtual PC, so " + firstMachineOption + " cannot go with it";
    return false;
  }
  return true;
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& args, Options* options, std::string* error,
                      ScriptedRuns scriptedRuns) {
  Reading reading;
  if (!ReadArguments(args, reading, error)) return false;
  if (reading.answerNow) {
    options->action = reading.parsed.action;
    return true;
  }
  if (!CheckCombinations(reading, scriptedRuns, error)) return false;
  Options& parsed = reading.parsed;
  if (!reading.machineGiven) {
    std::string reason;
    platform::ParseMachineList(parsed.machineList, &parsed.machine, &reason);
  }
  parsed.action = reading.compile ? Options::Action::kCompile
                  : reading.eval  ? Options::Action::kEval
                                  : Options::Action::kRun;
  *options = std::move(parsed);
  return true;
}

std::vector<std::string> OptionNames() {
  std::vector<std::string> names;
  for (const OptionRow& option : kOptions) names.emplace_back(option.name);
  return names;
}

std::string UsageText() {
  std::string usage =
      "Usage: kurvo [OPTION]...\n"
      "Runs the kurvo function plotter on a virtual PC: in a window, or in the\n"
      "terminal when no window can be opened, or headless with a key script.\n"
      "\n";
  const std::string indent(kHelpColumn, ' ');
  for (const OptionRow& option : kOptions) {
    std::string line = "  ";
    if (!option.alias.empty()) line += std::string(option.alias) + ", ";
    line += option.name;
    if (!option.argument.empty()) line += " " + std::string(option.argument);
    // A long option column puts its help on the next line.
    line += line.size() < kHelpColumn ? std::string(kHelpColumn - line.size(), ' ') : "\n" + indent;
    std::string help(option.help);
    if (option.moreHelp != nullptr) help += "\n" + option.moreHelp();
    for (std::size_t start = 0; start <= help.size();) {
      std::size_t end = help.find('\n', start);
      if (end == std::string::npos) end = help.size();
      line += (start == 0 ? "" : indent) + help.substr(start, end - start) + "\n";
      start = end + 1;
    }
    usage += line;
  }
  return usage +
         "\n"
         "A long option may be cut short to a start no other option has (--vers); a\n"
         "short one takes its value joined or as the next argument (-oplot.png or\n"
         "-o plot.png); -- ends the options.\n"
         "\n"
         "Key script tokens: \"text\", Enter, Esc, Tab, Backspace, Space, Left, Right, Up,\n"
         "Down, Home, End, PgUp, PgDn, Ins, Del, F1..F10, Alt-A..Alt-Z, Alt-0..Alt-9,\n"
         "Ctrl-A..Ctrl-Z, Ctrl-Break, key:HHHH, @N (before a key), snap:FILE.png,\n"
         "dump:FILE.json, wait:MS (the recording shows the screen MS ms longer).\n"
         "\n"
         "The function line (Alt-F) opens with the cursor at the start of the formula:\n"
         "typing inserts in front of what is there. Left and Right move, Home and End\n"
         "go to the start and the end, Del clears from the cursor to the end, Backspace\n"
         "(or Ctrl-S) deletes the character before the cursor, Enter ends the edit.\n"
         "It takes blanks, digits, letters and ( ) * + - . / ^, up to " +
         std::to_string(kurvo::kEditorLength) +
         " of them.\n"
         "\n"
         "Exit status: 0 when kurvo ends, the key script runs out or the window is\n"
         "closed; 1 when an output file or standard output could not be written, or\n"
         "the formula of --plot, --compile or --eval does not compile; 2 for a usage\n"
         "error; 3 when the program file has changed since it was built (the\n"
         "self-check); 255 when Ctrl-Break ended kurvo; after a run-time error, its\n"
         "number.\n"
         "\n"
         "The manual: man kurvo. The README and the notes under docs/ are in\n" +
         std::string(kKurvoDocDir) + ".\n";
}

}  // namespace host
