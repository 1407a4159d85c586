/*
 * Turns the argument list into an Options value and builds the --help text. ParseCommandLine walks
 * the arguments from left to right, looks each name up in kOptions and stores its value, then
 * checks the combinations once the line has been read. It collects into a local Options, so a
 * usage error leaves the caller's untouched and sets only *error. A new option needs a row in the
 * table, a branch in the loop and a line in UsageText.
 */
#include "host/command_line.h"

#include <string_view>

namespace host {
namespace {

enum class Takes { kNothing, kValue };

struct OptionInfo {
  std::string_view name;
  Takes takes;
  bool startsMachine;  // configures the virtual PC, so not for --compile/--eval
};

// --scale is not marked as starting the machine because it goes with --eval, which refuses options
// so marked.
constexpr OptionInfo kOptions[] = {
    {"--machine", Takes::kValue, true},       {"--keys", Takes::kValue, true},
    {"--keys-file", Takes::kValue, true},     {"--screenshot", Takes::kValue, true},
    {"--dump", Takes::kValue, true},          {"--printer", Takes::kValue, true},
    {"--trace-ports", Takes::kNothing, true}, {"--realtime", Takes::kNothing, true},
    {"--compile", Takes::kValue, false},      {"--eval", Takes::kValue, false},
    {"--scale", Takes::kValue, false},        {"--help", Takes::kNothing, false},
    {"--version", Takes::kNothing, false},    {"--window", Takes::kNothing, true},
    {"--terminal", Takes::kNothing, true},
};

// Matches the whole name, so a shortened one such as --screen is unknown. The pointer is into the
// static table and stays valid.
const OptionInfo* FindOption(std::string_view name) {
  for (const OptionInfo& option : kOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

// The program's function line holds this many characters; a longer
// formula would be cut there and its rest never compiled.
constexpr std::size_t kFunctionLineLength = 255;

// Compares text, not numbers: 010, +10 and 1e3 are refused although their values are allowed.
// *scale is written only on a match.
bool ParseScale(std::string_view text, int* scale) {
  for (int value : {1, 10, 100, 1000, 10000}) {
    if (text == std::to_string(value)) {
      *scale = value;
      return true;
    }
  }
  return false;
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& args, Options* options, std::string* error) {
  Options parsed;
  // Holds views into args, which stay valid because args does not change during the call.
  std::vector<std::string_view> seen;
  std::string_view firstMachineOption;
  bool compile = false;
  bool eval = false;
  bool scale = false;
  bool machineGiven = false;

  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // A bare word, a single dash and an empty argument are reported as unexpected; -x and a lone
    // -- are reported as unknown options.
    if (arg.size() < 3 || arg.substr(0, 2) != "--") {
      *error = arg.size() >= 2 && arg[0] == '-' ? "unknown option '" + std::string(arg) + "'"
                                                : "unexpected argument '" + std::string(arg) + "'";
      return false;
    }
    // Only the first = splits, so --eval=a=b has the value a=b. Without one, equals is npos and
    // the name is the whole argument.
    std::size_t equals = arg.find('=');
    std::string_view name = arg.substr(0, equals);
    const OptionInfo* option = FindOption(name);
    if (option == nullptr) {
      *error = "unknown option '" + std::string(name) + "'";
      return false;
    }
    // Compares names without their values, so --dump=a --dump b is caught as a repeat.
    for (std::string_view before : seen) {
      if (before == name) {
        *error = std::string(name) + " is given twice";
        return false;
      }
    }
    seen.push_back(name);
    // Remembers the first such option so that the message after the loop can name it; empty there
    // means that none was given.
    if (option->startsMachine && firstMachineOption.empty()) firstMachineOption = option->name;

    std::string value;
    if (option->takes == Takes::kNothing) {
      if (equals != std::string_view::npos) {
        *error = std::string(name) + " takes no value";
        return false;
      }
    } else if (equals != std::string_view::npos) {
      // Nothing after the = gives an empty value, which is refused below except for --keys,
      // --compile and --eval.
      value = std::string(arg.substr(equals + 1));
    } else if (i + 1 < args.size()) {
      // Takes the next argument whatever it looks like: in --keys --dump, the script is --dump.
      // Advancing i keeps it from being read again as an option.
      value = args[++i];
    } else {
      *error = std::string(name) + " needs a value";
      return false;
    }
    // Only a key script may be empty.
    if (option->takes == Takes::kValue && value.empty() && name != "--keys" &&
        name != "--compile" && name != "--eval") {
      *error = std::string(name) + " needs a value";
      return false;
    }

    // Ends the parse at once, so later arguments are not looked at, though an error earlier in the
    // line has already been returned. Only action is written, and the caller's other fields keep
    // their values. --version does the same.
    if (name == "--help") {
      options->action = Options::Action::kHelp;
      return true;
    }
    if (name == "--version") {
      options->action = Options::Action::kVersion;
      return true;
    }
    if (name == "--machine") {
      std::string reason;
      if (!platform::ParseMachineList(value, &parsed.machine, &reason)) {
        *error = "--machine: " + reason;
        return false;
      }
      parsed.machineList = value;
      machineGiven = true;
    } else if (name == "--keys") {
      parsed.keys = value;
    } else if (name == "--keys-file") {
      parsed.keysFile = value;
    } else if (name == "--screenshot") {
      parsed.screenshot = value;
    } else if (name == "--dump") {
      parsed.dump = value;
    } else if (name == "--printer") {
      parsed.printer = value;
    } else if (name == "--trace-ports") {
      parsed.tracePorts = true;
    } else if (name == "--realtime") {
      parsed.realtime = true;
    } else if (name == "--window" || name == "--terminal") {
      // A repeated name was refused above, so a screen that is already chosen can only be the
      // other of the two.
      if (parsed.screen != Options::Screen::kAuto) {
        *error = "--window and --terminal cannot be used together";
        return false;
      }
      parsed.screen = name == "--window" ? Options::Screen::kWindow : Options::Screen::kTerminal;
    } else if (name == "--compile") {
      compile = true;
      parsed.formula = value;
    } else if (name == "--scale") {
      scale = true;
      if (!ParseScale(value, &parsed.scale)) {
        *error = "--scale: '" + value + "' is not 1, 10, 100, 1000 or 10000";
        return false;
      }
    } else if (name == "--eval") {
      // Every argument after the formula is an x, even one that starts
      // with '-'.
      eval = true;
      parsed.formula = value;
      // i is at the formula if that was an argument of its own, or at --eval=TEXT; either way the
      // x values start at i + 1. For --eval x^2 3 -1 they are 3 and -1. They are kept as text, and
      // there may be none.
      parsed.xs.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
  }

  // The combinations are checked after the loop so that the order of these options does not
  // matter. What counts is whether keys was given, not what it holds: an empty --keys script still
  // makes the run headless.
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
  // Both store into parsed.formula, so the second would have replaced the first. Only --compile
  // before --eval gets here, because everything after the formula of --eval is an x.
  if (compile && eval) {
    *error = "--compile and --eval cannot be used together";
    return false;
  }
  if (scale && !eval) {
    *error = "--scale goes with --eval (and stands before it)";
    return false;
  }
  // 255 bytes pass and 256 are refused. A character outside ASCII counts once for each of its
  // bytes.
  if ((compile || eval) && parsed.formula.size() > kFunctionLineLength) {
    *error = std::string(compile ? "--compile" : "--eval") + ": the formula has " +
             std::to_string(parsed.formula.size()) + " characters, but the function line holds " +
             std::to_string(kFunctionLineLength);
    return false;
  }
  if ((compile || eval) && !firstMachineOption.empty()) {
    *error = std::string(compile ? "--compile" : "--eval") + " runs no virtual PC, so " +
             std::string(firstMachineOption) + " cannot go with it";
    return false;
  }
  // The loop fills machine only for --machine; without this step the default list would be named
  // in machineList but never parsed into machine.
  if (!machineGiven) {
    std::string reason;
    platform::ParseMachineList(parsed.machineList, &parsed.machine, &reason);
  }
  // At most one of the two flags is set by now, and neither means a normal run.
  parsed.action = compile ? Options::Action::kCompile
                  : eval  ? Options::Action::kEval
                          : Options::Action::kRun;
  *options = std::move(parsed);
  return true;
}

// Wraps only the machine names in code, since they come from platform::MachineNames at run time;
// the other lines are broken by hand in the literal.
std::string UsageText() {
  // The machine names, wrapped under the option's text.
  const std::string indent(23, ' ');
  std::string machines = indent + "Names:";
  std::size_t lineStart = 0;
  std::vector<std::string> names = platform::MachineNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The comma belongs to the word, so it is measured with it and cannot start a line.
    std::string word = names[i] + (i + 1 < names.size() ? "," : "");
    // The 1 is the blank before the word. A line of 74 characters still takes a word of 4 (74 + 1
    // + 4 = 79), but a word of 5 moves to the next line. A word is not measured again there, so
    // one too long for any line stays whole.
    if (machines.size() - lineStart + 1 + word.size() > 79) {
      machines += "\n";
      // Set after the newline is added, so that it is the offset of the new line's first character
      // and the indent counts towards the width.
      lineStart = machines.size();
      machines += indent;
    } else {
      machines += ' ';
    }
    machines += word;
  }
  return "Usage: kurvo [OPTION]...\n"
         "Runs the kurvo function plotter on a virtual PC: in a window, or in the terminal\n"
         "when no window can be opened, or headless with a key script.\n"
         "\n"
         "  --machine LIST       the display adapters fitted, A or A+B; the first is in use\n"
         "                       at start (default vga).\n" +
         machines +
         "\n"
         "  --window             show the screen in a window (the default where one opens)\n"
         "  --terminal           show the screen in this terminal instead of a window\n"
         "  --keys SCRIPT        run headless, taking the keys from SCRIPT\n"
         "  --keys-file FILE     run headless, taking the key script from FILE (at most\n"
         "                       1 MiB)\n"
         "  --screenshot FILE    at the end, write the screen to FILE as PNG\n"
         "  --dump FILE          at the end, write the state dump to FILE as JSON\n"
         "  --printer PATH       where the printer output goes: PATH.png renders the printed\n"
         "                       pages, - is standard output, any other file gets the raw\n"
         "                       bytes appended\n"
         "  --trace-ports        list every port access of the program in the dump\n"
         "  --realtime           honour the program's delays in real time\n"
         "  --compile TEXT       print the evaluation list of the formula TEXT (at most\n"
         "                       255 characters, as the function line holds)\n"
         "  --eval TEXT X...     print F(x) of the formula TEXT for each X\n"
         "  --scale N            with --eval, before it: the Scale (1, 10, 100, 1000, 10000;\n"
         "                       default 10)\n"
         "  --help               show this help\n"
         "  --version            show the version\n"
         "\n"
         "Key script tokens: \"text\", Enter, Esc, Tab, Backspace, Space, Left, Right, Up,\n"
         "Down, Home, End, PgUp, PgDn, Ins, Del, F1..F10, Alt-A..Alt-Z, Alt-0..Alt-9,\n"
         "Ctrl-A..Ctrl-Z, Ctrl-Break, key:HHHH, @N (before a key), snap:FILE.png,\n"
         "dump:FILE.json.\n"
         "\n"
         "Exit status: the program's own, 2 for a usage error, 1 when an output file\n"
         "or standard output could not be written.\n";
}

}  // namespace host
