// kurvo as users run it: the command line, key scripts, the state dump,
// screenshots and the printer, through the built executable.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "host/testing/file_size_limit.h"
#include "host/testing/json_reader.h"
#include "host/testing/temp_dir.h"
#include "tests/kurvo_process.h"

namespace kurvo_tests {
namespace {

using host_testing::JsonValue;

// gtest builds a new fixture object for each TEST_F, so a test starts in a folder of its own.
// Several runs inside one test share that folder, and a file left by one run is still there for
// the next.
class KurvoTest : public ::testing::Test {
 protected:
  // The program works in the test's folder, so a relative name in the arguments, such as "d.json",
  // is the file that File("d.json") names for the test itself.
  ProcessResult Run(const std::vector<std::string>& args) {
    return RunKurvoProcess(args, dir_.path());
  }
  std::string File(const std::string& name) const { return dir_.File(name); }
  // The parse check is an EXPECT because gtest's ASSERT macros need a function that returns void.
  // A dump that does not parse is recorded as a failure and the caller goes on with doc as the
  // parser left it.
  JsonValue ReadDump(const std::string& name) {
    JsonValue doc;
    std::string error;
    EXPECT_TRUE(host_testing::ParseJson(host_testing::ReadFile(File(name)), &doc, &error))
        << name << ": " << error;
    return doc;
  }

  // The names in the test's folder.
  std::set<std::string> Names() const {
    // directory_iterator gives entries in no fixed order; the set sorts them, so a test can
    // compare the whole folder with a list of names and so notice a stray temporary file too. Only
    // the top level is listed, and a symbolic link appears under its own name.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  host_testing::TempDir dir_;
};

// The start of a message for a failure report, control bytes shown as '?':
// a broken message may be long and steer the terminal.
std::string Start(const std::string& message) {
  std::string start = message.substr(0, 200);
  for (char& c : start) {
    // The cast matters where char is signed: a byte from 0x80 up would be negative there, count as
    // less than 0x20 and be replaced. With it, such bytes pass through unchanged.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return start;
}

// A message is one line ending in a line feed, with no other control byte:
// nothing in it can steer the terminal.
void ExpectOnePrintableLine(const std::string& message, const std::string& where) {
  // This has to be an ASSERT, which returns here. For an empty message the next check would pass
  // by accident: find gives npos, and size() - 1 wraps round to the same value.
  ASSERT_FALSE(message.empty()) << where;
  // The first line feed must be the last byte, which rules out both a second line and a missing
  // end of line.
  EXPECT_EQ(message.find('\n'), message.size() - 1) << where << ": " << Start(message);
  std::size_t control = 0;
  // Stops at the first control byte or at the last byte, whichever comes first. "ab\n" has size 3
  // and leaves control at 2, so control + 1 equals the size; "a\x1b\n" stops at 1, and 2 is not 3.
  // The index is then also the position to report.
  while (control + 1 < message.size()) {
    const auto byte = static_cast<unsigned char>(message[control]);
    if (byte < 0x20 || byte == 0x7F) break;
    ++control;
  }
  EXPECT_EQ(control + 1, message.size())
      << where << ": control byte " << control << " in " << (Start(message));
}

constexpr char kTryHelp[] = "Try 'kurvo --help' for more information.\n";

// A usage error's message without the line after it that points to --help;
// a message without that line is marked so that no check passes on it.
std::string WithoutTryHelp(const std::string& message) {
  // The marker leaves the message without a line feed at its end, and that is what the one-line
  // checks on the result look for.
  if (!message.ends_with(kTryHelp)) return message + "<no Try line>";
  return message.substr(0, message.size() - std::string(kTryHelp).size());
}

// --- the command line alone ---

TEST_F(KurvoTest, UsageErrorsNameWhatIsWrongPointToTheHelpAndExitTwo) {
  // Runs wrong command lines one by one and checks the parts of the message that matter, not its
  // whole wording: the option, the value or the script token at fault.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> named;  // what the message must name
  };
  // Tokens are counted from 1 and a quoted string is one token, so in the first script Enter,
  // Alt-F and "x" are 1 to 3 and Sometimes is token 4. The empty argument list is an error as
  // well, and its message must name both ways to give a script.
  const Case cases[] = {
      {{"--bogus"}, {"--bogus"}},
      {{"--keys", "", "--frobnicate=3"}, {"--frobnicate"}},
      {{"--machine"}, {"--machine"}},
      {{"--machine", "vga2", "--keys", ""}, {"--machine", "vga2"}},
      {{"--machine", "cga+tandy", "--keys", ""}, {"tandy"}},
      {{"--keys", "Enter Alt-F \"x\" Sometimes"}, {"token 4", "'Sometimes'"}},
      {{"--keys", "@x"}, {"token 1", "'@x'"}},
      {{"--keys", "Enter \"open"}, {"token 2", "not closed"}},
      {{"--scale", "5", "--eval", "x", "1"}, {"--scale", "'5'"}},
      {{"stray"}, {"'stray'"}},
      {{}, {"--keys", "--keys-file"}},
  };
  for (const Case& c : cases) {
    ProcessResult result = Run(c.args);
    // args[0] must not be read for the case without arguments, whose vector is empty.
    std::string where = c.args.empty() ? "(no arguments)" : c.args[0];
    EXPECT_EQ(result.exitCode, 2) << where << ": " << result.err;
    // rfind with position 0 can match only at the start of the string, so this is a test for a
    // prefix: 0 when it is there, npos when not.
    EXPECT_EQ(result.err.rfind("kurvo: ", 0), 0u) << where << ": " << result.err;
    const std::string message = WithoutTryHelp(result.err);
    EXPECT_EQ(message.find('\n'), message.size() - 1) << where << ": " << result.err;
    for (const std::string& name : c.named) {
      EXPECT_NE(result.err.find(name), std::string::npos) << where << ": " << result.err;
    }
    EXPECT_EQ(result.out, "") << where;
  }
}

TEST_F(KurvoTest, KeyScriptFilesOverOneMebibyteAreRefused) {
  // 1 << 20 is 1048576 bytes. Blanks only separate tokens, so the script is empty and the run ends
  // with 0; the limit itself is still allowed.
  const std::string limit(1 << 20, ' ');  // an empty script of the longest length
  host_testing::WriteFile(File("limit.keys"), limit);
  // Five bytes over the limit, and the part beyond it is a valid key, so only the length can be
  // the reason for a refusal.
  host_testing::WriteFile(File("over.keys"), limit + "Enter");
  ProcessResult atLimit = Run({"--keys-file", "limit.keys"});
  EXPECT_EQ(atLimit.exitCode, 0) << atLimit.err;

  struct Case {
    std::string file;
    std::string message;
  };
  // Three kinds of source: a device that never ends, where the run can finish only if reading
  // stops by itself; a plain file; and standard input, which the message names in words instead of
  // as "-".
  const Case cases[] = {
      {"/dev/zero", "kurvo: the key script file /dev/zero is longer than 1 MiB\n"},
      {"over.keys", "kurvo: the key script file over.keys is longer than 1 MiB\n"},
      {"-", "kurvo: the key script from standard input is longer than 1 MiB\n"},
  };
  for (const Case& c : cases) {
    // The last argument is the file given as standard input. It is passed in all three cases, but
    // only "-" makes the program take its script from there.
    ProcessResult result = RunKurvoProcess({"--keys-file", c.file, "--dump", "d.json"}, dir_.path(),
                                           "", File("over.keys"));
    EXPECT_EQ(result.exitCode, 2) << c.file;
    EXPECT_EQ(result.err, c.message + kTryHelp);
    // No dump means that the script was refused before the program ran.
    EXPECT_FALSE(host_testing::FileExists(File("d.json"))) << c.file;
  }
}

// A message quotes what it is about in one short line, whatever the input.
TEST_F(KurvoTest, MessagesQuoteInputShortAndEscaped) {
  // The quote opens at column 7, after the five letters of Enter and a blank. The 100000 lines
  // that follow add 600000 bytes, which stays below the 1 MiB limit, so the error is the open
  // quote and not the size.
  std::string lines = "Enter \"never closed\n";
  for (int i = 0; i < 100000; ++i) lines += "Enter\n";
  host_testing::WriteFile(File("open-quote.keys"), lines);

  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string named;  // a part of the message
  };
  // Bytes that a terminal would obey must come out as \x and two hex digits, also 0x9B, the
  // one-byte form of ESC [. That literal is split in two because a hex escape in C++ takes all hex
  // digits that follow, and the 2 of "2J" would become part of it. In the last case the program
  // has quit before the snap is reached: the message names it, yet the exit code stays 0.
  const Case cases[] = {
      {{"--keys-file", "open-quote.keys"},
       2,
       "kurvo: key script token 2 '\"never closed...' (line 1, column 7): the quote is not "
       "closed\n"},
      {{"--keys", "\x1b]0;x\a"}, 2, "'\\x1b]0;x\\x07'"},
      {{"--keys",
        "Enter\n\"a\x9b"
        "2J\""},
       2,
       "'\"a\\x9b2J\"' (line 2, column 1)"},
      {{"--machine", "\x1b[31mvga"}, 2, "\\x1b[31mvga"},
      {{"--machine", "vga+\x1b[31m"}, 2, "\\x1b[31m"},
      {{"--\x1b[2J"}, 2, "unknown option '--\\x1b[2J'"},
      {{"\x1b[2J"}, 2, "unexpected argument '\\x1b[2J'"},
      {{"--scale", "\x1b", "--eval", "x", "1"}, 2, "--scale: '\\x1b'"},
      {{"--eval", "x", "1\x1b[2J"}, 2, "X value '1\\x1b[2J'"},
      {{"--keys-file", "no\x07such.keys"}, 2, "no\\x07such.keys"},
      {{"--printer", "no/such\x1b.prn", "--keys", ""}, 2, "no/such\\x1b.prn"},
      {{"--keys", "", "--screenshot", "no/such\x1b.png"}, 1, "no/such\\x1b.png"},
      {{"--keys", "", "--dump", "no/such\x1b.json"}, 1, "no/such\\x1b.json"},
      {{"--keys", "Enter Alt-Q Enter snap:\"late\x1b.png\""}, 0, "snap:late\\x1b.png"},
  };
  for (const Case& c : cases) {
    ProcessResult result = Run(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.named << ": " << Start(result.err);
    // Only usage errors, exit code 2, carry the line that points to --help. It must go first, or
    // the message would have two line feeds; for the other codes the whole error stream has to be
    // one line.
    ExpectOnePrintableLine(c.exitCode == 2 ? WithoutTryHelp(result.err) : result.err, c.named);
    EXPECT_NE(result.err.find(c.named), std::string::npos) << (Start(result.err));
  }
}

// Standard output that cannot be written is a failure, not a quiet 0.
TEST_F(KurvoTest, FailedStandardOutputIsReportedWithExitOne) {
  // Commands that print and exit. Their output is short, so a buffered stream would meet the write
  // error only when it is flushed, after the printing calls have seemed to succeed.
  const std::vector<std::string> commands[] = {
      {"--compile", "x+1"}, {"--eval", "x", "1", "2"}, {"--help"}, {"--version"}};
  for (const std::vector<std::string>& args : commands) {
    // The third argument is the file that takes standard output. Linux answers a write to
    // /dev/full with ENOSPC, hence the text "No space left on device" below.
    ProcessResult result = RunKurvoProcess(args, dir_.path(), "/dev/full");
    EXPECT_EQ(result.exitCode, 1) << args[0];
    EXPECT_EQ(result.err, "kurvo: cannot write to standard output: No space left on device\n")
        << args[0];
  }
}

// The function line holds 255 characters, so --compile and --eval take no
// more rather than dropping the rest unseen.
TEST_F(KurvoTest, FormulasLongerThanTheFunctionLineAreUsageErrors) {
  // The length grows by two from 1, so it stays odd and ends at exactly 255: one x and 127 times
  // "+x". With X = 1 the 128 terms add up to 128, which shows that the last term was not lost.
  std::string terms = "x";
  while (terms.size() < 255) terms += "+x";  // 255 characters
  ProcessResult full = Run({"--eval", terms, "1"});
  EXPECT_EQ(full.exitCode, 0) << full.err;
  EXPECT_EQ(full.out, "128\n");
  for (const std::string command : {"--compile", "--eval"}) {
    // 255 + 2 = 257 characters. Cut at 255 the formula would be valid again, so dropping the rest
    // would show neither as a syntax error nor in any other way; the test asks for a refusal
    // instead.
    ProcessResult result = Run({command, terms + "+y"});
    EXPECT_EQ(result.exitCode, 2) << command << ": " << result.out;
    EXPECT_EQ(result.err, std::string("kurvo: ") + command +
                              ": the formula has 257 characters, but the function line holds "
                              "255\n" +
                              kTryHelp);
    EXPECT_EQ(result.out, "") << command;
  }
}

// An output that fails part-way (here at a file size limit, as on a full
// disk) leaves neither a cut-off file nor a temporary one, and what stood
// there before stays as it was.
TEST_F(KurvoTest, FailedOutputFilesLeaveNothingHalfWritten) {
  struct Case {
    std::vector<std::string> args;
    std::string file;
  };
  // Screenshots and dumps are written both by an option at the end of the run and by a script
  // token during it, so both ways are tried, and the printer's page besides.
  const Case cases[] = {
      {{"--keys", "", "--screenshot", "s.png"}, "s.png"},  // the title screen, 6 KB
      {{"--keys", "snap:s.png"}, "s.png"},
      {{"--keys", "", "--dump", "d.json"}, "d.json"},  // 480 KB
      {{"--keys", "dump:d.json"}, "d.json"},
      {{"--keys", "Enter Alt-O", "--printer", "page.png"}, "page.png"},  // 40 KB
  };
  for (bool existing : {false, true}) {
    for (const Case& c : cases) {
      const std::string where = c.args[1] + " " + c.file + (existing ? " over a file" : "");
      // Clears what the case before left, since the checks below compare the whole folder. Names()
      // returns a copy, so removing files does not disturb the loop.
      for (const std::string& name : Names()) std::filesystem::remove(File(name));
      if (existing) host_testing::WriteFile(File(c.file), "before");
      ProcessResult result;
      {
        // 4096 bytes is less than the smallest of the outputs, about 6 KB, so the write starts and
        // then fails part-way. The inner block ends the limit as soon as the run is over; result
        // is declared outside it so that it can still be checked.
        host_testing::FileSizeLimit limit(4096);
        result = Run(c.args);
      }
      EXPECT_EQ(result.exitCode, 1) << where << ": " << result.err;
      EXPECT_NE(result.err.find("cannot write"), std::string::npos) << where << ": " << result.err;
      EXPECT_NE(result.err.find(c.file), std::string::npos) << where << ": " << result.err;
      if (existing) {
        EXPECT_EQ(host_testing::ReadFile(File(c.file)), "before") << where;
        // Exactly one name may be left; a temporary file would be a second one.
        EXPECT_EQ(Names(), std::set<std::string>{c.file}) << where;
      } else {
        EXPECT_EQ(Names(), std::set<std::string>{}) << where;
      }
    }
  }
}

// A file written over is replaced whole; a link to it stays a link.
TEST_F(KurvoTest, OutputFilesReplaceWhatStoodThere) {
  // Much longer than the new picture. If the program wrote over the old bytes without cutting the
  // file, its size would stay 100000 and the check below would fail.
  host_testing::WriteFile(File("s.png"), std::string(100000, 'o'));
  // The target is relative to the link's own folder. It does not exist yet, which symlink allows;
  // the next line creates it.
  std::filesystem::create_symlink("target.json", File("link.json"));
  host_testing::WriteFile(File("target.json"), "before");
  ProcessResult result = Run({"--keys", "", "--screenshot", "s.png", "--dump", "link.json"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  int width = 0, height = 0;
  EXPECT_TRUE(host_testing::ReadPngSize(File("s.png"), &width, &height));
  EXPECT_LT(host_testing::ReadFile(File("s.png")).size(), 100000u);
  // Renaming a new file onto the link's name would put a plain file in place of the link. So the
  // link must still be one, and the dump is read through target.json to show that the data went
  // there.
  EXPECT_TRUE(std::filesystem::is_symlink(File("link.json")));
  EXPECT_EQ(ReadDump("target.json").Find("end")->string, "keys-exhausted");
  EXPECT_EQ(Names(), (std::set<std::string>{"link.json", "s.png", "target.json"}));
}

TEST_F(KurvoTest, HelpAndVersion) {
  ProcessResult help = Run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("Usage: kurvo", 0), 0u) << help.out;
  // Where the manual and the documentation are.
  EXPECT_NE(help.out.find("The manual: man kurvo."), std::string::npos) << help.out;
  EXPECT_NE(help.out.find(KURVO_DOC_DIR), std::string::npos) << help.out;
  for (const char* option : {"--machine", "--keys-file", "--screenshot", "--dump", "--printer",
                             "--trace-ports", "--realtime", "--compile", "--eval", "--scale"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  ProcessResult version = Run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out,
            "kurvo 1.0.0\nCopyright (c) 2026 The kurvo developers\n"
            "Free software under the MIT licence; there is no warranty.\n");
  EXPECT_EQ(version.err, "");
}

// The conventions of the command line: usage errors point to --help, short
// forms of --help and --version, a copyright and licence in --version, "-"
// for standard input and output, screenshots only under a PNG name.
TEST_F(KurvoTest, CommandLineConventions) {
  host_testing::WriteFile(File("keys.txt"), "Enter Alt-Q Enter");
  // The eight bytes that start a PNG file. None of them is zero, so the string takes the literal
  // whole.
  const std::string png = "\x89PNG\r\n\x1a\n";
  struct Case {
    std::vector<std::string> args;
    std::string input;     // a file in the test's folder for standard input, or ""
    // An empty errStart does not mean "anything": for exit code 0 the error stream must be empty,
    // as checked below.
    std::string errStart;  // of the error stream
    int exitCode;
    std::string outStart;  // of standard output
  };
  // As getopt_long has it, a long option may be cut short while it stays unique: "--scr" is
  // enough, "--termi" fits two options. In "-hV" the h comes first and gives the help. After "--"
  // nothing is an option, so "-4" is a value for X and "plot.png" a stray argument. The ending
  // .png counts in capitals too, but must be at the very end: ".png.txt" is refused.
  const Case cases[] = {
      {{"-h"}, "", "", 0, "Usage: kurvo [OPTION]..."},
      {{"-V"}, "", "", 0, "kurvo 1.0.0\nCopyright (c) 2026 The kurvo developers\nFree software"},
      {{"--bogus"}, "", "kurvo: unknown option '--bogus'\n", 2, ""},
      {{"-x"}, "", "kurvo: unknown option '-x'\n", 2, ""},
      {{"-h", "--bogus"}, "", "", 0, "Usage: kurvo"},  // --help answers whatever follows
      {{"--keys", "Bogus"}, "", "kurvo: key script token 1 'Bogus'", 2, ""},
      {{"--eval", "x", "one"}, "", "kurvo: ", 2, ""},
      {{"--keys", "", "--screenshot", "plot.jpg"},
       "",
       "kurvo: --screenshot: 'plot.jpg' does not end in .png (screenshots are PNG files)\n",
       2,
       ""},
      {{"--keys", "", "--screenshot", "plot"}, "", "kurvo: --screenshot: 'plot' does not", 2, ""},
      {{"--keys", "", "--screenshot", ".png.txt"}, "", "kurvo: --screenshot: '.png.txt'", 2, ""},
      {{"--keys", "", "--screenshot", "PLOT.PNG"}, "", "", 0, ""},
      {{"--keys", "", "--screenshot", "-"}, "", "", 0, png},
      {{"--keys", "", "--dump", "-"}, "", "", 0, "{"},
      {{"--keys-file", "-", "--dump", "-"}, "keys.txt", "", 0, "{"},
      {{"--keys", "", "--screenshot", "-", "--dump", "-"},
       "",
       "kurvo: --screenshot - and --dump - cannot both write to standard output\n",
       2,
       ""},
      {{"--keys", "", "--dump", "-", "--printer", "-"},
       "",
       "kurvo: --dump - and --printer - cannot both write to standard output\n",
       2,
       ""},
      // getopt_long's forms.
      {{"--vers"}, "", "", 0, "kurvo 1.0.0\n"},
      {{"-hV"}, "", "", 0, "Usage: kurvo"},
      {{"--keys=", "--scr=-"}, "", "", 0, png},
      {{"--pl", "x", "-o-"}, "", "", 0, png},
      {{"--eval", "x*2", "--", "-4"}, "", "", 0, "-8\n"},
      {{"--keys", "", "--", "plot.png"}, "", "kurvo: unexpected argument 'plot.png'\n", 2, ""},
      {{"--termi"},
       "",
       "kurvo: option '--termi' is ambiguous: it could be --terminal or --terminal-graphics\n",
       2,
       ""},
  };
  for (const Case& c : cases) {
    std::string where;
    for (const std::string& arg : c.args) where += arg + " ";
    ProcessResult result =
        RunKurvoProcess(c.args, dir_.path(), "", c.input.empty() ? "" : File(c.input));
    EXPECT_EQ(result.exitCode, c.exitCode) << where << ": " << Start(result.err);
    EXPECT_EQ(result.err.rfind(c.errStart, 0), 0u) << where << ": " << Start(result.err);
    if (c.exitCode == 2) {
      EXPECT_TRUE(result.err.ends_with(kTryHelp)) << where << ": " << Start(result.err);
    } else {
      EXPECT_EQ(result.err, "") << where;
    }
    // An empty outStart demands empty output. Otherwise only the start is compared, as pictures
    // and dumps are too long to spell out here.
    if (c.outStart.empty()) {
      EXPECT_EQ(result.out, "") << where;
    } else {
      EXPECT_EQ(result.out.rfind(c.outStart, 0), 0u) << where << ": " << Start(result.out);
    }
  }
  // A refused screenshot name is not written; PLOT.PNG is.
  EXPECT_EQ(Names(), (std::set<std::string>{"PLOT.PNG", "keys.txt"}));
}

TEST_F(KurvoTest, BadScriptStopsBeforeAnyOutputIsWritten) {
  // The wrong token stands after a valid snap. If the script were run while it is read, a.png
  // would exist by the time Bogus is met.
  ProcessResult result = Run({"--keys", "Enter snap:a.png Bogus", "--dump", "d.json",
                              "--screenshot", "s.png", "--printer", "p.prn"});
  EXPECT_EQ(result.exitCode, 2);
  for (const char* name : {"a.png", "d.json", "s.png", "p.prn"}) {
    EXPECT_FALSE(host_testing::FileExists(File(name))) << name;
  }
}

// --- runs of the program ---

TEST_F(KurvoTest, EmptyScriptEndsAtTheFirstKeyWaitWithExitZero) {
  // With no key to give, the run ends where the program first waits for one. The program itself
  // has not exited, so the dump holds null as its exitCode although the process returns 0.
  ProcessResult result = Run({"--keys", "", "--dump", "d.json"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  JsonValue dump = ReadDump("d.json");
  EXPECT_EQ(dump.Find("end")->string, "keys-exhausted");
  EXPECT_TRUE(dump.Find("exitCode")->Is(JsonValue::Type::kNull));
}

TEST_F(KurvoTest, DumpHasEveryField) {
  ProcessResult result = Run({"--keys", "Enter", "--dump", "d.json", "--trace-ports"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  JsonValue dump = ReadDump("d.json");
  ASSERT_TRUE(dump.Is(JsonValue::Type::kObject));
  for (const char* field :
       {"end", "exitCode", "biosMode", "memory", "ports", "printerBytes", "program"}) {
    EXPECT_NE(dump.Find(field), nullptr) << field;
  }
  EXPECT_TRUE(dump.Find("biosMode")->Is(JsonValue::Type::kNumber));
  EXPECT_EQ(dump.Find("printerBytes")->number, 0);

  const JsonValue* memory = dump.Find("memory");
  ASSERT_NE(memory, nullptr);
  struct Window {
    const char* name;
    std::size_t size;
  };
  // The sizes are those after decoding: 64 KiB at B000, 32 KiB at B800 and 256 bytes for bda. The
  // ASSERTs keep a missing window from being read through a null pointer.
  for (Window w : {Window{"B000", 0x10000}, Window{"B800", 0x8000}, Window{"bda", 256}}) {
    std::vector<uint8_t> bytes;
    ASSERT_NE(memory->Find(w.name), nullptr) << w.name;
    ASSERT_TRUE(host_testing::DecodeBase64(memory->Find(w.name)->string, &bytes)) << w.name;
    EXPECT_EQ(bytes.size(), w.size) << w.name;
  }
  ASSERT_NE(memory->Find("planes"), nullptr);
  ASSERT_EQ(memory->Find("planes")->items.size(), 4u);
  for (const JsonValue& plane : memory->Find("planes")->items) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(host_testing::DecodeBase64(plane.string, &bytes));
    EXPECT_EQ(bytes.size(), 0x10000u);
  }

  const JsonValue* ports = dump.Find("ports");
  ASSERT_TRUE(ports->Is(JsonValue::Type::kArray));
  EXPECT_FALSE(ports->items.empty());  // the adapter detection probes ports
  // An access is an array of three: the direction, the port number of up to 16 bits and the byte
  // that was moved.
  for (const JsonValue& access : ports->items) {
    ASSERT_EQ(access.items.size(), 3u);
    EXPECT_TRUE(access.items[0].string == "out" || access.items[0].string == "in");
    EXPECT_LE(access.items[1].number, 0xFFFF);
    EXPECT_LE(access.items[2].number, 0xFF);
  }

  const JsonValue* program = dump.Find("program");
  ASSERT_NE(program, nullptr);
  for (const char* field :
       {"scale", "functionText", "textPosition", "keyEvent", "adapterCode", "geometry", "colours",
        "graphicsActive", "textCursor", "compileOk", "usesX"}) {
    EXPECT_NE(program->Find(field), nullptr) << field;
  }
  // A missing field has already been reported by the loop above; the if only keeps the test from
  // following a null pointer, so that the remaining fields are still checked.
  if (const JsonValue* key = program->Find("keyEvent")) {
    EXPECT_NE(key->Find("character"), nullptr);
    EXPECT_NE(key->Find("scanCode"), nullptr);
  }
  if (const JsonValue* colours = program->Find("colours")) {
    for (const char* field : {"foreground", "background", "textAttribute"}) {
      EXPECT_NE(colours->Find(field), nullptr) << field;
    }
  }
  if (const JsonValue* cursor = program->Find("textCursor")) {
    EXPECT_NE(cursor->Find("column"), nullptr);
    EXPECT_NE(cursor->Find("row"), nullptr);
  }
  EXPECT_EQ(program->Find("scale")->number, 10);
}

TEST_F(KurvoTest, DumpWithoutTraceHasNoPorts) {
  ASSERT_EQ(Run({"--keys", "", "--dump", "d.json"}).exitCode, 0);
  // Without --trace-ports the field is left out altogether, which differs from an empty list.
  EXPECT_EQ(ReadDump("d.json").Find("ports"), nullptr);
}

TEST_F(KurvoTest, QuitThroughTheClosingScreenIsExitZero) {
  // Here the program ends by itself, so "end" is "exit" and exitCode is a number, unlike a run
  // that stops for want of keys.
  ProcessResult result = Run({"--keys", "Enter Alt-Q Enter", "--dump", "d.json"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  JsonValue dump = ReadDump("d.json");
  EXPECT_EQ(dump.Find("end")->string, "exit");
  EXPECT_EQ(dump.Find("exitCode")->number, 0);
}

TEST_F(KurvoTest, CtrlBreakAtTheTitleScreenIsExit255) {
  ProcessResult result = Run({"--keys", "Ctrl-Break", "--dump", "d.json"});
  EXPECT_EQ(result.exitCode, 255) << result.err;
  // The code must be the same in the dump and as the status of the process. The value read here
  // belongs to a temporary, which lives until the end of the full expression.
  EXPECT_EQ(ReadDump("d.json").Find("exitCode")->number, 255);
}

TEST_F(KurvoTest, SnapWritesTheScreenAtThatMoment) {
  struct Case {
    const char* machine;
    int graphicsWidth;
    int graphicsHeight;
  };
  for (Case c : {Case{"vga", 640, 480}, Case{"ega", 640, 350}, Case{"cga", 640, 200},
                 Case{"hgc", 720, 348}}) {
    // One run takes three pictures: before the first key, after Enter and at the end. No key
    // follows the second, so end.png has to be as wide as graph.png. The four machines write the
    // same names in turn, each over the files of the one before.
    ProcessResult result =
        Run({"--machine", c.machine, "--keys",
             "snap:title.png Enter snap:graph.png dump:graph.json", "--screenshot", "end.png"});
    EXPECT_EQ(result.exitCode, 0) << c.machine << ": " << result.err;
    int width = 0, height = 0;
    ASSERT_TRUE(host_testing::ReadPngSize(File("title.png"), &width, &height)) << c.machine;
    EXPECT_GT(width, 0);
    ASSERT_TRUE(host_testing::ReadPngSize(File("graph.png"), &width, &height)) << c.machine;
    EXPECT_EQ(width, c.graphicsWidth) << c.machine;
    EXPECT_EQ(height, c.graphicsHeight) << c.machine;
    ASSERT_TRUE(host_testing::ReadPngSize(File("end.png"), &width, &height)) << c.machine;
    EXPECT_EQ(width, c.graphicsWidth) << c.machine;
    // A dump made by a script token is taken in mid-run and says so: "snapshot" instead of a
    // reason for the end.
    EXPECT_EQ(ReadDump("graph.json").Find("end")->string, "snapshot");
  }
}

TEST_F(KurvoTest, PrintOutSendsTheWholeDumpToTheRawFile) {
  ProcessResult result = Run({"--keys", "Enter Alt-O", "--printer", "out.prn", "--dump", "d.json"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::string bytes = host_testing::ReadFile(File("out.prn"));
  // 3 bytes to start, 60 bands of 4 + 640 + 2 = 646 bytes and 5 to finish: 3 + 38760 + 5 = 38768.
  EXPECT_EQ(bytes.size(), 38768u);
  // ESC 3 with 0x18 sets the line spacing to 24/216 inch. ESC L starts a row of graphics whose
  // length follows with the low byte first: 0x80, 0x02 is 0x0280, or 640 columns.
  EXPECT_EQ(bytes.substr(0, 7), std::string("\x1B\x33\x18\x1B\x4C\x80\x02", 7));
  EXPECT_EQ(bytes.substr(bytes.size() - 5), std::string("\x1B\x41\x0C\x1B\x02", 5));
  EXPECT_EQ(ReadDump("d.json").Find("printerBytes")->number, 38768);
}

TEST_F(KurvoTest, TypeaheadEscLetsThreeBandsGoOut) {
  ProcessResult result = Run({"--keys", "Enter Alt-O @3 Esc", "--printer", "out.prn"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Three bands instead of 60: 3 + 3 * 646 + 5 = 1946 bytes. The 5 closing bytes are sent even
  // when Esc stops the dump.
  EXPECT_EQ(host_testing::ReadFile(File("out.prn")).size(), 3u + 3 * (4 + 640 + 2) + 5);
}

TEST_F(KurvoTest, PrintOutToPngRendersOnePagePerDump) {
  ProcessResult result = Run({"--keys", "Enter Alt-O Alt-O", "--printer", "page.png"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");  // every byte understood
  int width = 0, height = 0;
  ASSERT_TRUE(host_testing::ReadPngSize(File("page.png"), &width, &height));
  // 8 inches at 240 dpi.
  EXPECT_EQ(width, 1920);
  EXPECT_EQ(height, 1600);  // 60 bands of 24/216 inch at 240 dpi
  // The first dump keeps the name as given and the second gets "-2" before the ending. That there
  // is no page-3.png shows that two dumps make two pages and no empty one after them.
  EXPECT_TRUE(host_testing::ReadPngSize(File("page-2.png"), &width, &height));
  EXPECT_FALSE(host_testing::FileExists(File("page-3.png")));
}

TEST_F(KurvoTest, CompileAndEvalPrintAndExit) {
  ProcessResult compile = Run({"--compile", "x+1"});
  EXPECT_EQ(compile.exitCode, 0) << compile.err;
  // Only the start is compared; the value after "position=" is left open.
  EXPECT_EQ(compile.out.rfind("compileOk=1 usesX=1 position=", 0), 0u) << compile.out;

  // "-4" is taken as a value for X even without "--" before it, though it begins like an option.
  // The results come one to a line, in the order of the values.
  ProcessResult eval = Run({"--eval", "x*2", "3", "-4"});
  EXPECT_EQ(eval.exitCode, 0) << eval.err;
  EXPECT_EQ(eval.out, "6\n-8\n");

  ProcessResult bad = Run({"--eval", "x*(", "1"});
  // A formula that does not compile gives 1, not the 2 of a usage error: the command line itself
  // was in order.
  EXPECT_EQ(bad.exitCode, 1);
}

}  // namespace
}  // namespace kurvo_tests
