/*
 * Exercises the command-line parser by handing it argument lists and comparing either the
 * resulting Options or the start of the error text. Command lines that should parse go mostly
 * through a shared helper, which records a failure and still returns an Options; refused ones sit
 * in tables, where a row pairs its arguments with the message expected. Equivalent spellings are
 * compared by turning two parsed results into one line of text each. The last tests look at the
 * generated help text, and at two documentation files read from the source tree, so the option
 * table, the help and the documents have to change together.
 */
#include "host/cli/command_line.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace host {
namespace {

using Action = Options::Action;

// Parses with the default kHeadless mode, so a --plot passed through here needs an output. The
// expectation doesn't stop the test: after a refused command line the caller goes on with a
// default Options, because the parser leaves it unchanged on error, and the parser's message is in
// the failure output.
Options MustParse(const std::vector<std::string>& args) {
  Options options;
  std::string error;
  EXPECT_TRUE(ParseCommandLine(args, &options, &error)) << error;
  return options;
}

// Mixes "--name VALUE" with "--name=VALUE" in one command line, and gives --printer the value "-",
// which is taken as a value and not as a stray argument.
TEST(CommandLineTest, RunOptionsTakeTheirValues) {
  Options options =
      MustParse({"--machine", "ega-mono+cga", "--keys", "Enter Alt-Q", "--screenshot", "s.png",
                 "--dump=d.json", "--printer", "-", "--trace-ports", "--realtime"});
  EXPECT_EQ(options.action, Action::kRun);
  EXPECT_EQ(options.machineList, "ega-mono+cga");
  // Has to stop the test on failure, since the next lines index both cards. Their order matters
  // too: the first adapter named is the one in use at start.
  ASSERT_EQ(options.machine.cards.size(), 2u);
  EXPECT_EQ(options.machine.cards[0].kind, platform::CardKind::kEga);
  EXPECT_EQ(options.machine.cards[1].kind, platform::CardKind::kCga);
  // Comparing an optional with a plain string is false when the optional is unset, so these lines
  // also prove that the option was recorded.
  EXPECT_EQ(options.keys, "Enter Alt-Q");
  EXPECT_FALSE(options.keysFile);
  EXPECT_EQ(options.screenshot, "s.png");
  EXPECT_EQ(options.dump, "d.json");
  EXPECT_EQ(options.printer, "-");
  EXPECT_TRUE(options.tracePorts);
  EXPECT_TRUE(options.realtime);
}

// With no --machine, the parser runs the default list "vga" through the platform's machine parser
// after the arguments are read. That is why a card is expected here although no handler ran.
TEST(CommandLineTest, DefaultsAreAVgaAndNoOutputs) {
  Options options = MustParse({});
  EXPECT_EQ(options.action, Action::kRun);
  ASSERT_EQ(options.machine.cards.size(), 1u);
  EXPECT_EQ(options.machine.cards[0].kind, platform::CardKind::kVga);
  EXPECT_FALSE(options.keys || options.keysFile || options.screenshot || options.dump ||
               options.printer);
  EXPECT_FALSE(options.tracePorts || options.realtime);
  // "none" is a valid list that yields no cards; the default adapter must not be filled in for it.
  EXPECT_TRUE(MustParse({"--machine", "none"}).machine.cards.empty());
}

TEST(CommandLineTest, InteractiveRunsChooseTheirScreen) {
  EXPECT_EQ(MustParse({}).screen, Options::Screen::kAuto);
  EXPECT_EQ(MustParse({"--window"}).screen, Options::Screen::kWindow);
  Options terminal = MustParse({"--terminal", "--machine", "cga"});
  EXPECT_EQ(terminal.screen, Options::Screen::kTerminal);
  EXPECT_EQ(terminal.machine.cards[0].kind, platform::CardKind::kCga);
}

// --keys accepts an empty value, and the optional keeps "set but empty" apart from "unset". The
// difference matters because a run without a key script is interactive.
TEST(CommandLineTest, EmptyKeyScriptIsAScript) {
  Options options = MustParse({"--keys", ""});
  ASSERT_TRUE(options.keys);
  EXPECT_EQ(*options.keys, "");
}

TEST(CommandLineTest, EvalTakesEveryLaterArgumentAsAnX) {
  // --scale has to stand before --eval: the --eval handler takes the whole rest of the line as Xs
  // and stops the reading. So "-4" and "--help" arrive as Xs here, and no help is shown.
  Options options = MustParse({"--scale", "100", "--eval", "x*2", "-4", "0.001", "--help", "1e12"});
  EXPECT_EQ(options.action, Action::kEval);
  EXPECT_EQ(options.scale, 100);
  EXPECT_EQ(options.formula, "x*2");
  EXPECT_EQ(options.xs, (std::vector<std::string>{"-4", "0.001", "--help", "1e12"}));

  // The value of --eval is the next argument whatever it starts with, so a formula beginning with
  // a minus sign needs no special form.
  Options bare = MustParse({"--eval", "-x"});
  EXPECT_EQ(bare.formula, "-x");
  EXPECT_TRUE(bare.xs.empty());
  EXPECT_EQ(bare.scale, 10);

  Options compile = MustParse({"--compile", "Sin(x)"});
  EXPECT_EQ(compile.action, Action::kCompile);
  EXPECT_EQ(compile.formula, "Sin(x)");

  // The first "--" after the formula ends the options, as anywhere, and is
  // no X; a later one is. Right after --eval it is the formula.
  struct Case {
    std::vector<std::string> args;
    std::string formula;
    std::vector<std::string> xs;
  };
  // In the row "x", "--", "--", "1" the first "--" is dropped and the second becomes an X, giving
  // {"--", "1"}. In the row "--eval", "--", "1" the "--" has already been consumed as the formula
  // before the Xs are collected, leaving {"1"}. With "--eval=-x" the formula is in the argument
  // itself, so the Xs begin right after it.
  const Case cases[] = {
      {{"--eval", "x", "--", "-4"}, "x", {"-4"}},
      {{"--eval", "x", "1", "--", "-2"}, "x", {"1", "-2"}},
      {{"--eval", "x", "--", "--", "1"}, "x", {"--", "1"}},
      {{"--eval", "x", "--"}, "x", {}},
      {{"--eval", "--", "1"}, "--", {"1"}},
      {{"--eval=-x", "-", "--help"}, "-x", {"-", "--help"}},
  };
  for (const Case& c : cases) {
    Options options = MustParse(c.args);
    // The second argument labels a failure, so a row needs at least two arguments.
    EXPECT_EQ(options.formula, c.formula) << c.args[1];
    EXPECT_EQ(options.xs, c.xs) << c.args[1];
  }
}

// The options as one line of text, to compare two command lines by.
std::string Describe(const Options& o) {
  // The machine is described by its list text, not by the parsed cards. A field added to Options
  // has to be added here as well, or two command lines that differ in it would compare as equal.
  std::ostringstream text;
  // Writes nothing for an unset option but "keys= " for an empty one, so the two stay
  // distinguishable.
  auto optional = [&](const char* name, const std::optional<std::string>& value) {
    if (value) text << name << "=" << *value << " ";
  };
  text << "action=" << static_cast<int>(o.action) << " machine=" << o.machineList << " ";
  optional("keys", o.keys);
  optional("keys-file", o.keysFile);
  optional("screenshot", o.screenshot);
  optional("dump", o.dump);
  optional("printer", o.printer);
  optional("output", o.output);
  optional("record", o.record);
  // Graphics shows -1 when unset. The "!" marks a scale that was given: "--scale 10" yields
  // "scale=10!", while the default yields "scale=10".
  text << "trace=" << o.tracePorts << " realtime=" << o.realtime
       << " screen=" << static_cast<int>(o.screen)
       << " graphics=" << (o.terminalGraphics ? static_cast<int>(*o.terminalGraphics) : -1)
       << " zoom=" << o.zoom << " aspect=" << o.aspect << " crop=" << static_cast<int>(o.crop)
       << " frame=" << o.frameMilliseconds << " formula=" << o.formula << " scale=" << o.scale
       << (o.scaleGiven ? "!" : "") << " plots=";
  // The brackets keep the boundaries between formulas: "a" and "b" give [a][b], while a single
  // "ab" gives [ab].
  for (const std::string& plot : o.plots) text << "[" << plot << "]";
  text << " xs=";
  for (const std::string& x : o.xs) text << "[" << x << "]";
  return text.str();
}

// Each of getopt_long's forms gives what the plain form gives.
TEST(CommandLineTest, GetoptFormsMeanWhatThePlainFormsMean) {
  // Both command lines of a row have to parse, and to the same Options.
  struct Case {
    std::vector<std::string> form;
    std::vector<std::string> plain;
  };
  // "-hV" equals --help because the first flag stops the reading before the V is reached; "-Vh"
  // gives the version for the same reason. "--keys-" is longer than "--keys", so --keys-file is
  // the one name that starts with it. In "-o=q.png" the "=" belongs to the value, unlike after a
  // long name. The row with "--terminal" on both sides shows that the whole name parses although
  // --terminal-graphics starts with it.
  const Case cases[] = {
      // A short option's value joined to it, or after it.
      {{"--plot", "x", "-oq.png"}, {"--plot", "x", "-o", "q.png"}},
      {{"--plot", "x", "-o-"}, {"--plot", "x", "--output", "-"}},
      {{"--plot", "x", "-o=q.png"}, {"--plot", "x", "--output", "=q.png"}},
      {{"--plot", "x", "-o", "-q.png"}, {"--plot", "x", "--output=-q.png"}},
      // Short flags together.
      {{"-hV"}, {"--help"}},
      {{"-Vh"}, {"--version"}},
      // A long option cut short to a start no other has; a whole name wins
      // over the longer names that start with it.
      {{"--vers"}, {"--version"}},
      {{"--h"}, {"--help"}},
      {{"--scr", "s.png", "--keys", ""}, {"--screenshot", "s.png", "--keys", ""}},
      {{"--scr=s.png", "--keys="}, {"--screenshot", "s.png", "--keys", ""}},
      {{"--ma", "cga", "--keys", ""}, {"--machine", "cga", "--keys", ""}},
      {{"--keys", "Enter"}, {"--keys=Enter"}},
      {{"--keys-", "k.txt"}, {"--keys-file", "k.txt"}},
      {{"--terminal"}, {"--terminal"}},
      {{"--terminal-", "blocks"}, {"--terminal-graphics", "blocks"}},
      {{"--w", "--cr", "graph", "--as", "--zo", "2"},
       {"--window", "--crop", "graph", "--aspect", "--zoom", "2"}},
      {{"--rec", "r.apng", "--fr", "40", "--keys", "x"},
       {"--record", "r.apng", "--frame-ms", "40", "--keys", "x"}},
      {{"--e", "x", "1"}, {"--eval", "x", "1"}},
      {{"--scal", "100", "--ev", "x", "1"}, {"--scale", "100", "--eval", "x", "1"}},
      {{"--co", "x"}, {"--compile", "x"}},
      {{"--pl", "x", "--pl", "y", "--o", "p.png"}, {"--plot", "x", "--plot", "y", "-o", "p.png"}},
      // "--" ends the options; nothing need follow it.
      {{"--keys", "", "--"}, {"--keys", ""}},
      {{"--"}, {}},
      // A value is the next argument whatever it looks like.
      {{"--dump", "--", "--keys", ""}, {"--dump=--", "--keys", ""}},
      {{"--keys", "--help"}, {"--keys=--help"}},
  };
  // If both forms of a row were refused, their descriptions would be equal, but MustParse has by
  // then recorded the failures itself.
  for (const Case& c : cases) {
    std::string form;
    for (const std::string& arg : c.form) form += arg + " ";
    EXPECT_EQ(Describe(MustParse(c.form)), Describe(MustParse(c.plain))) << form;
  }
  // The table shows only that two forms agree, so one joined value is also compared with the text
  // it should hold.
  Options options = MustParse({"--plot", "x", "-oq.png"});
  EXPECT_EQ(options.output, "q.png");
}

TEST(CommandLineTest, HelpAndVersionWin) {
  EXPECT_EQ(MustParse({"--help"}).action, Action::kHelp);
  EXPECT_EQ(MustParse({"--version"}).action, Action::kVersion);
  // The unknown option after --version is never read, as the reading stops there. The --keys
  // before it is read, but the rules between options are skipped once help or version has
  // answered.
  EXPECT_EQ(MustParse({"--keys", "x", "--version", "--bogus"}).action, Action::kVersion);
}

TEST(CommandLineTest, UsageErrorsNameWhatIsWrong) {
  // The message is the beginning of the expected error, so a row may leave out the tail; a null
  // message means the command line has to parse.
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Messages that name two outputs follow the fixed order of the parser's checks, not the order
  // typed: "-o -" before "--printer -" still reports --printer first. A shortened long name is
  // reported in full, so "--mach" appears as --machine, while a short option keeps its written
  // form, as in "-o is given twice". --plot is measured against the editor's 252 characters,
  // --compile and --eval against the 255 of the function line, hence the rows just at and just
  // above each limit. "010" is refused as a scale because the value is compared as text.
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--bogus=1"}, "unknown option '--bogus'"},
      {{"-k"}, "unknown option '-k'"},
      {{"stray"}, "unexpected argument 'stray'"},
      {{"-"}, "unexpected argument '-'"},
      {{"--machine"}, "--machine needs a value"},
      {{"--machine", ""}, "--machine needs a value"},
      {{"--dump"}, "--dump needs a value"},
      {{"--screenshot="}, "--screenshot needs a value"},
      {{"--printer", ""}, "--printer needs a value"},
      {{"--keys-file", ""}, "--keys-file needs a value"},
      {{"--keys"}, "--keys needs a value"},
      {{"--help=yes"}, "--help takes no value"},
      {{"--trace-ports=1"}, "--trace-ports takes no value"},
      {{"--machine", "cga", "--machine", "vga"}, "--machine is given twice"},
      {{"--keys", "a", "--keys-file", "f"}, "--keys and --keys-file cannot be used together"},
      {{"--compile", "x", "--eval", "x"}, "--compile and --eval cannot be used together"},
      {{"--scale", "10"}, "--scale goes with --plot, or with --eval"},
      {{"--eval", "x", "--scale", "10"}, nullptr},  // --scale after TEXT is an X
      {{"--scale", "7", "--eval", "x"}, "--scale: '7' is not 1, 10, 100, 1000 or 10000"},
      {{"--scale", "010", "--eval", "x"}, "--scale: '010'"},
      {{"--dump", "d.json", "--compile", "x"}, "--compile runs no virtual PC, so --dump"},
      {{"--machine", "cga", "--eval", "x", "1"}, "--eval runs no virtual PC, so --machine"},
      {{"--window", "--terminal"}, "--window and --terminal cannot be used together"},
      {{"--terminal", "--keys", "Enter"}, "--terminal is for interactive runs, so --keys"},
      {{"--keys-file", "k", "--window"}, "--window is for interactive runs, so --keys-file"},
      {{"--terminal", "--compile", "x"}, "--compile runs no virtual PC, so --terminal"},
      {{"--terminal=1"}, "--terminal takes no value"},
      {{"--terminal-graphics", "ascii"},
       "--terminal-graphics: 'ascii' is not sixel, kitty, braille or blocks"},
      {{"--terminal-graphics", "sixel", "--keys", ""},
       "--terminal-graphics is for runs in a terminal, so --keys"},
      {{"--window", "--terminal-graphics", "blocks"},
       "--terminal-graphics is for runs in a terminal, so --window"},
      {{"--terminal", "--terminal-graphics", "blocks"}, nullptr},
      {{"--plot", "x"}, "--plot needs --output FILE.png"},
      {{"--plot", "x", "-o", "p.png", "--keys", ""}, "--plot runs a key script of its own"},
      {{"--plot", "x", "-o", "p.png", "--screenshot", "s.png"},
       "--plot runs a key script of its own and writes --output, so --screenshot"},
      {{"--plot", "x", "-o", "p.png", "--terminal"}, "--plot runs a key script of its own"},
      {{"--plot", std::string(253, 'x'), "-o", "p.png"},
       "--plot: the formula has 253 characters, but the function line editor takes 252"},
      {{"--plot", std::string(252, 'x'), "-o", "p.png"}, nullptr},
      {{"-o", "p.png"}, "--output goes with --plot"},
      {{"--plot", "x", "-o", "p.jpg"}, "--output: 'p.jpg' does not end in .png"},
      {{"--plot", "x", "-o", "P.PNG"}, nullptr},
      {{"--keys", "", "--record", "r.APNG"}, nullptr},
      {{"--plot", "x", "-o", "-", "--printer", "-"},
       "--printer - and --output - cannot both write to standard output"},
      {{"--keys", "", "--record", "-", "--dump", "-"},
       "--dump - and --record - cannot both write to standard output"},
      {{"--keys", "", "--record", "-"}, nullptr},
      {{"--plot", "x", "-o"}, "-o needs a value"},
      {{"--plot", "x", "-o", "a.png", "--output", "b.png"}, "--output is given twice"},
      {{"--zoom", "0"}, "--zoom: '0' is not a whole number from 1 to 8"},
      {{"--zoom", "9"}, "--zoom: '9'"},
      {{"--zoom", "2x"}, "--zoom: '2x'"},
      {{"--aspect=1"}, "--aspect takes no value"},
      {{"--record", "r.gif"}, "--record: 'r.gif' does not end in .apng or .png"},
      {{"--frame-ms", "100"}, "--frame-ms goes with --record"},
      {{"--record", "r.apng", "--frame-ms", "0"}, "--frame-ms: '0' is not a whole number"},
      {{"--record", "r.apng", "--frame-ms", "60001"}, "--frame-ms: '60001'"},
      {{"--zoom", "2", "--compile", "x"}, "--compile runs no virtual PC, so --zoom"},
      // The function line holds 255 characters.
      {{"--compile", std::string(255, 'x')}, nullptr},
      {{"--eval", std::string(255, 'x'), "1"}, nullptr},
      {{"--compile", std::string(256, 'x')},
       "--compile: the formula has 256 characters, but the function line holds 255"},
      {{"--eval", std::string(1000, 'x'), "1"},
       "--eval: the formula has 1000 characters, but the function line holds 255"},
      // getopt_long's forms keep the same rules and name the option in full.
      {{"--termi"}, "option '--termi' is ambiguous: it could be --terminal or --terminal-graphics"},
      {{"--re", "x"}, "option '--re' is ambiguous: it could be --record or --realtime"},
      {{"--t"},
       "option '--t' is ambiguous: it could be --terminal, --terminal-graphics or --trace-ports"},
      {{"--s=1"}, "option '--s' is ambiguous: it could be --screenshot or --scale"},
      {{"--machines", "cga"}, "unknown option '--machines'"},
      {{"--=x"}, "unknown option '--=x'"},
      {{"-kx"}, "unknown option '-kx'"},
      {{"-plot", "x"}, "unknown option '-plot'"},
      {{"--mach"}, "--machine needs a value"},
      {{"--he=1"}, "--help takes no value"},
      {{"--mach", "cga", "--machine", "vga"}, "--machine is given twice"},
      {{"--plot", "x", "-oa.png", "-o", "b.png"}, "-o is given twice"},
      {{"--plot", "x", "-o", ""}, "-o needs a value"},
      {{"--zo", "2", "--eval", "x"}, "--eval runs no virtual PC, so --zoom"},
      {{"-o-", "--plot", "x", "--compile", "x"}, "--compile runs no virtual PC, so -o"},
      // After "--" kurvo takes nothing more.
      {{"--", "x"}, "unexpected argument 'x'"},
      {{"--keys", "", "--", "-"}, "unexpected argument '-'"},
      {{"--", "--help"}, "unexpected argument '--help'"},
      {{"--", "--"}, "unexpected argument '--'"},
      {{"--crop", "all"}, "--crop: 'all' is not screen or graph"},
      {{"--crop", ""}, "--crop needs a value"},
      {{"--crop", "graph", "--compile", "x"}, "--compile runs no virtual PC, so --crop"},
      {{"--crop", "graph", "--crop", "screen"}, "--crop is given twice"},
  };
  for (const Case& c : cases) {
    // Fresh for each row, so that no message or option is carried over from the row before.
    Options options;
    std::string error;
    bool ok = ParseCommandLine(c.args, &options, &error);
    // Rows that should parse end here, because the prefix comparison below needs a message that
    // isn't null.
    if (c.message == nullptr) {
      EXPECT_TRUE(ok) << c.args[0] << ": " << error;
      continue;
    }
    EXPECT_FALSE(ok) << c.message;
    // Searching backwards from position 0 can match only at the very start, so the result is 0 for
    // a matching prefix and npos otherwise.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << "got: " << error;
  }
}

TEST(CommandLineTest, PlotsComeInOrderWithTheirOutputAndScale) {
  // --plot is the one option that may repeat, and its two spellings add to the same list in the
  // order given, even with --machine in between.
  Options options = MustParse({"--plot", "Sin(x)", "--machine", "cga", "--plot=x/2", "--scale",
                               "100", "-o", "-", "--zoom", "3", "--aspect"});
  EXPECT_EQ(options.action, Action::kRun);
  EXPECT_EQ(options.plots, (std::vector<std::string>{"Sin(x)", "x/2"}));
  EXPECT_EQ(options.output, "-");
  EXPECT_EQ(options.scale, 100);
  EXPECT_TRUE(options.scaleGiven);
  EXPECT_EQ(options.zoom, 3);
  EXPECT_TRUE(options.aspect);
  EXPECT_EQ(options.machine.cards[0].kind, platform::CardKind::kCga);

  // Without --scale the flag stays false although the scale itself holds its default of 10; the
  // flag is how a default is told from a request for the same number.
  Options plain = MustParse({"--plot", "x", "--output=p.png"});
  EXPECT_FALSE(plain.scaleGiven);
  EXPECT_EQ(plain.zoom, 1);
  EXPECT_FALSE(plain.aspect);
  EXPECT_FALSE(plain.record);
}

// Where key scripts are typed ahead (the page), a plot is left on the screen
// for the person, so it needs no --output; every other rule stays.
TEST(CommandLineTest, TypedAheadPlotsNeedNoOutput) {
  struct Case {
    std::vector<std::string> args;
    const char* message;  // nullptr: parses
  };
  // The first row is the one that the headless mode would refuse for want of an output. The others
  // show that an output is still allowed and that the remaining rules give the same messages in
  // this mode.
  const Case cases[] = {
      {{"--machine", "ega", "--plot", "x^2", "--plot", "Sin(x)", "--scale", "100"}, nullptr},
      {{"--plot", "x", "-o", "p.png"}, nullptr},
      {{"--keys", "Enter Alt-F"}, nullptr},
      {{"--plot", "x", "--keys", ""}, "--plot runs a key script of its own"},
      {{"--scale", "100"}, "--scale goes with --plot"},
      {{"--plot", "x", "--scale", "2"}, "--scale: '2' is not 1, 10, 100, 1000 or 10000"},
      {{"--plot", std::string(253, 'x')}, "--plot: the formula has 253 characters"},
  };
  for (const Case& c : cases) {
    Options options;
    std::string error;
    // Passes the mode explicitly, as the parameter defaults to kHeadless.
    const bool ok = ParseCommandLine(c.args, &options, &error, ScriptedRuns::kTypedAhead);
    if (c.message == nullptr) {
      EXPECT_TRUE(ok) << c.args[0] << ": " << error;
      continue;
    }
    EXPECT_FALSE(ok) << c.message;
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << "got: " << error;
  }
  Options options;
  std::string error;
  // The counterpart under the default mode: the same kind of plot without an output is refused, so
  // the difference comes from the mode alone.
  EXPECT_FALSE(ParseCommandLine({"--plot", "x"}, &options, &error));
  EXPECT_EQ(error.rfind("--plot needs --output", 0), 0u) << error;
}

TEST(CommandLineTest, RecordingsAndTerminalGraphics) {
  Options recorded = MustParse({"--keys", "Enter", "--record", "s.apng", "--frame-ms", "40"});
  EXPECT_EQ(recorded.record, "s.apng");
  EXPECT_EQ(recorded.frameMilliseconds, 40);
  // --record needs neither a key script nor --frame-ms; without the latter the time per key stays
  // at the default of 150 ms.
  EXPECT_EQ(MustParse({"--record", "s.png"}).frameMilliseconds, Options::kDefaultFrameMilliseconds);
  // Unset is a state of its own, meaning that the terminal is asked, and must not turn into one of
  // the four kinds.
  EXPECT_FALSE(MustParse({}).terminalGraphics);
  EXPECT_EQ(MustParse({"--terminal-graphics", "sixel"}).terminalGraphics, TerminalGraphics::kSixel);
  EXPECT_EQ(MustParse({"--terminal-graphics=braille"}).terminalGraphics,
            TerminalGraphics::kBraille);
  EXPECT_EQ(MustParse({"--terminal-graphics", "blocks"}).terminalGraphics,
            TerminalGraphics::kBlocks);
  EXPECT_EQ(MustParse({"--terminal-graphics", "kitty"}).terminalGraphics, TerminalGraphics::kKitty);
}

TEST(CommandLineTest, CropChoosesThePartOfThePictures) {
  EXPECT_EQ(MustParse({}).crop, ScreenCrop::kScreen);
  EXPECT_EQ(MustParse({"--crop", "screen"}).crop, ScreenCrop::kScreen);
  // The crop applies to the picture written by --plot as well, so the two options have to be
  // accepted together.
  EXPECT_EQ(MustParse({"--crop=graph", "--plot", "x", "-o", "p.png"}).crop, ScreenCrop::kGraph);
}

TEST(CommandLineTest, UnknownMachineIsNamed) {
  // A misspelt name, an unknown second adapter, the same adapter twice, and three adapters. The
  // platform's parser supplies the reason and the option's handler puts "--machine: " in front, so
  // only that prefix is compared here.
  for (const char* list : {"vgaa", "vga+bogus", "cga+cga", "vga+ega+mda"}) {
    Options options;
    std::string error;
    EXPECT_FALSE(ParseCommandLine({"--machine", list}, &options, &error)) << list;
    EXPECT_EQ(error.rfind("--machine: ", 0), 0u) << error;
  }
  Options options;
  std::string error;
  // The result is ignored because the loop has already covered it for this list; what counts here
  // is that the message contains the part that was wrong.
  ParseCommandLine({"--machine", "vga+bogus"}, &options, &error);
  EXPECT_NE(error.find("bogus"), std::string::npos) << error;
}

TEST(CommandLineTest, UsageTextListsEveryOptionAndMachine) {
  std::string usage = UsageText();
  // The blank after "--keys " keeps the line for --keys-file from satisfying the search for
  // --keys.
  for (const char* option : {"--machine", "--keys ", "--keys-file", "--screenshot", "--dump",
                             "--printer", "--trace-ports", "--realtime", "--compile", "--eval",
                             "--scale", "--help", "--version", "--window", "--terminal"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  // The help wraps the machine names between whole words, so each one can be found unbroken.
  for (const std::string& name : platform::MachineNames()) {
    EXPECT_NE(usage.find(name), std::string::npos) << name;
  }
  // Every exit status, in a paragraph of its own.
  const std::size_t statuses = usage.find("\nExit status: ");
  ASSERT_NE(statuses, std::string::npos);
  // Cuts from the heading to the next blank line, so that a number elsewhere in the help can't
  // count as an exit status.
  const std::string paragraph = usage.substr(statuses, usage.find("\n\n", statuses) - statuses);
  // The punctuation and the following word tie each number to its place in the list. Rewrapping
  // the paragraph with a line break inside one of these pieces would fail the test.
  for (const char* status : {": 0 when", "; 1 when", "; 2 for", "; 3 when", "; 255 when"}) {
    EXPECT_NE(paragraph.find(status), std::string::npos) << status << " in" << paragraph;
  }
  // Readable in an 80-column terminal without wrapping.
  std::size_t start = 0;
  while (start < usage.size()) {
    std::size_t end = usage.find('\n', start);
    // A last line without a newline is measured too.
    if (end == std::string::npos) end = usage.size();
    // The length excludes the newline and is counted in bytes; 79 is also the width at which the
    // help wraps the machine names.
    EXPECT_LE(end - start, 79u) << usage.substr(start, end - start);
    start = end + 1;
  }
}

// The option table is the one list of options: --help shows each of them on
// a line of its own, and the user's guide and the man page describe each.
TEST(CommandLineTest, EveryOptionIsInTheHelpTheGuideAndTheManPage) {
  // KURVO_SOURCE_DIR has to be a string literal, since it is joined to the path at compile time.
  // Both files are read from the source tree when the test runs, and a missing one ends the test
  // at once instead of failing for every option.
  std::ifstream guideFile(KURVO_SOURCE_DIR "/docs/host.md");
  ASSERT_TRUE(guideFile) << "docs/host.md";
  std::stringstream guide;
  guide << guideFile.rdbuf();
  std::ifstream manFile(KURVO_SOURCE_DIR "/man/kurvo.1.in");
  ASSERT_TRUE(manFile) << "man/kurvo.1.in";
  std::stringstream man;
  man << manFile.rdbuf();
  const std::string usage = UsageText();
  // The names come from the option table itself, so a new row fails this test until the guide and
  // the man page describe it.
  const std::vector<std::string> names = OptionNames();
  for (const std::string& name : names) {
    // "  --name" or, after a short form, "  -n, --name".
    const bool shown = usage.find("\n  " + name + " ") != std::string::npos ||
                       usage.find(", " + name + " ") != std::string::npos;
    // The searches above want a blank after the name, which comes from the padding or from the
    // value's name. A flag without a short form and with a name of 21 characters or more would
    // fill the option column, be followed by a line break and not be found.
    EXPECT_TRUE(shown) << name;
    // The blank or the closing backquote ends the name, so an entry for --keys-file doesn't count
    // as one for --keys.
    const bool described = guide.str().find("`" + name + " ") != std::string::npos ||
                           guide.str().find("`" + name + "`") != std::string::npos;
    EXPECT_TRUE(described) << name << " is not in docs/host.md";
    // An option's heading in OPTIONS: ".BI \-\-name VALUE", ".B \-\-name" or,
    // after its short form, ".BR \-n ", " \-\-name" (roff writes each '-' as
    // "\-").
    std::string roffName;
    // For example, "--frame-ms" becomes "\-\-frame\-ms", with the inner dash escaped too.
    for (char c : name) roffName += c == '-' ? std::string("\\-") : std::string(1, c);
    // Each heading form is matched together with what follows the name, a blank before a value or
    // the end of the line, so a longer option's heading can't pass for a shorter one's.
    const bool inManPage = man.str().find("\n.BI " + roffName + " ") != std::string::npos ||
                           man.str().find("\n.B " + roffName + "\n") != std::string::npos ||
                           man.str().find("\", \" " + roffName + "\n") != std::string::npos;
    EXPECT_TRUE(inManPage) << name << " is not in man/kurvo.1.in";
  }
}

}  // namespace
}  // namespace host
