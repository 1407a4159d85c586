/*
 * Runs AnswerArguments against string streams and checks its exit code and what it writes to each
 * stream. One test walks a table of command lines, the other looks for single phrases in the
 * longer answers.
 */
#include "tikrfix/arguments.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace tikrfix {
namespace {

// --help and --version answer; anything else is a usage error.
TEST(ArgumentsTest, HelpVersionAndUsageErrors) {
  // The error text is compared whole, but outStart only has to begin the output, so the rest of
  // the help and version texts can change freely.
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string outStart;
    std::string err;
  };
  // The last case holds raw ESC and BEL bytes, which must come back spelled out as \x1b and \x07
  // rather than reach the terminal.
  const Case cases[] = {
      {{}, -1, "", ""},  // the dialogue
      {{"--help"}, 0, "Usage: tikrfix [--help | --version]\n", ""},
      {{"--version"}, 0, "tikrfix " TIKRFIX_VERSION "\nCopyright (c) ", ""},
      {{"-h"}, 2, "", "tikrfix: unknown option '-h'\nTry 'tikrfix --help' for more information.\n"},
      {{"--bogus"},
       2,
       "",
       "tikrfix: unknown option '--bogus'\nTry 'tikrfix --help' for more information.\n"},
      {{"TEST.DAT"},
       2,
       "",
       "tikrfix: unexpected argument 'TEST.DAT'\nTry 'tikrfix --help' for more information.\n"},
      {{"-"},
       2,
       "",
       "tikrfix: unexpected argument '-'\nTry 'tikrfix --help' for more information.\n"},
      {{"--help", "x"},
       2,
       "",
       "tikrfix: --help goes alone, without 'x'\nTry 'tikrfix --help' for more information.\n"},
      {{"\x1b]0;x\a"},
       2,
       "",
       "tikrfix: unexpected argument '\\x1b]0;x\\x07'\nTry 'tikrfix --help' for more "
       "information.\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(AnswerArguments(c.args, out, err), c.exitCode) << err.str();
    // An empty prefix would match any output, so these cases check for no output at all.
    if (c.outStart.empty()) {
      EXPECT_EQ(out.str(), "");
    } else {
      // Searching back from position 0 can match only at the very start, which makes this a prefix
      // test.
      EXPECT_EQ(out.str().rfind(c.outStart, 0), 0u) << out.str();
    }
    EXPECT_EQ(err.str(), c.err);
  }
}

TEST(ArgumentsTest, TheVersionNamesTheLicenceAndTheHelpTheManual) {
  std::ostringstream version;
  std::ostringstream err;
  AnswerArguments({"--version"}, version, err);
  EXPECT_NE(version.str().find("MIT licence"), std::string::npos) << version.str();
  std::ostringstream help;
  AnswerArguments({"--help"}, help, err);
  EXPECT_NE(help.str().find("man tikrfix"), std::string::npos) << help.str();
  EXPECT_NE(help.str().find(TIKRFIX_DOC_DIR), std::string::npos) << help.str();
}

}  // namespace
}  // namespace tikrfix
