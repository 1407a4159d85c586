/*
 * Pins down how ParseKeyScript turns text into steps and how DescribeScriptError words a failure.
 * Scripts that should parse go through MustParse, and KeyWords reduces the result to its key words
 * where the other fields do not matter. Scripts that should fail call the parser directly and look
 * at the error it fills in. Cases that differ only in data sit in tables, so a new token form is
 * usually a new row.
 */
#include "host/cli/key_script.h"

#include <gtest/gtest.h>

#include <vector>

namespace host {
namespace {

using Kind = ScriptStep::Kind;

// Drops snapshots, dumps and waits, so the result cannot show where they stood among the keys;
// tests that care about that read the steps by index.
std::vector<uint16_t> KeyWords(const KeyScript& script) {
  std::vector<uint16_t> words;
  for (const ScriptStep& step : script.steps) {
    if (step.kind == Kind::kKey) words.push_back(step.keyWord);
  }
  return words;
}

// Uses EXPECT_TRUE because ASSERT_TRUE does not compile in a function that returns a value. A
// failed parse therefore marks the test as failed but carries on with whatever the script holds,
// which is why callers assert the number of steps before they index them.
KeyScript MustParse(std::string_view text) {
  KeyScript script;
  ScriptError error;
  EXPECT_TRUE(ParseKeyScript(text, &script, &error)) << text << ": " << DescribeScriptError(error);
  return script;
}

TEST(KeyScriptTest, EveryNamedTokenGivesItsKeyWord) {
  struct Case {
    const char* token;
    uint16_t word;
  };
  // The low byte is the character, 00h for keys that type none: Ctrl-C is 2Eh for the C key and
  // 03h for the third control character. The Alt digits run from 78h for 1 to 80h for 9, with 0
  // last at 81h. The rows enter, alt-q and ESC show that names ignore case. Ctrl-Break gives
  // 0000h, which is also the default of keyWord, so a zero word does not mean that there is no
  // key.
  const Case cases[] = {
      {"Enter", 0x1C0D},    {"Esc", 0x011B},        {"Tab", 0x0F09},      {"Backspace", 0x0E08},
      {"Space", 0x3920},    {"Left", 0x4B00},       {"Right", 0x4D00},    {"Up", 0x4800},
      {"Down", 0x5000},     {"Home", 0x4700},       {"End", 0x4F00},      {"PgUp", 0x4900},
      {"PgDn", 0x5100},     {"Ins", 0x5200},        {"Del", 0x5300},      {"F1", 0x3B00},
      {"F2", 0x3C00},       {"F9", 0x4300},         {"F10", 0x4400},      {"Alt-A", 0x1E00},
      {"Alt-C", 0x2E00},    {"Alt-F", 0x2100},      {"Alt-H", 0x2300},    {"Alt-L", 0x2600},
      {"Alt-M", 0x3200},    {"Alt-O", 0x1800},      {"Alt-P", 0x1900},    {"Alt-Q", 0x1000},
      {"Alt-S", 0x1F00},    {"Alt-Z", 0x2C00},      {"Alt-1", 0x7800},    {"Alt-9", 0x8000},
      {"Alt-0", 0x8100},    {"Ctrl-A", 0x1E01},     {"Ctrl-C", 0x2E03},   {"Ctrl-M", 0x320D},
      {"Ctrl-Z", 0x2C1A},   {"Ctrl-Break", 0x0000}, {"key:1C0D", 0x1C0D}, {"key:00ff", 0x00FF},
      {"key:FFFF", 0xFFFF}, {"enter", 0x1C0D},      {"alt-q", 0x1000},    {"ESC", 0x011B},
  };
  for (const Case& c : cases) {
    KeyScript script = MustParse(c.token);
    ASSERT_EQ(script.steps.size(), 1u) << c.token;
    EXPECT_EQ(script.steps[0].kind, Kind::kKey) << c.token;
    EXPECT_EQ(script.steps[0].keyWord, c.word) << c.token;
    EXPECT_EQ(script.steps[0].testsBefore, -1) << c.token;
    EXPECT_EQ(script.steps[0].token, 1) << c.token;
  }
}

TEST(KeyScriptTest, QuotedTextIsTypedOneKeyPerCharacter) {
  struct Case {
    const char* script;
    std::vector<uint16_t> words;
  };
  // Shift changes the character but not the scan code: a and A are both key 1Eh (1E61h and 1E41h),
  // 1 and ! both key 02h. A blank inside quotes is a key of its own (3920h), and a backslash makes
  // a quote or another backslash part of the text. Empty quotes are valid and give no keys.
  const Case cases[] = {
      {R"("x")", {0x2D78}},
      {R"("aA1!")", {0x1E61, 0x1E41, 0x0231, 0x0221}},
      {"\"(x/2) + Sin(x)\"",
       {0x0A28, 0x2D78, 0x352F, 0x0332, 0x0B29, 0x3920, 0x0D2B, 0x3920, 0x1F53, 0x1769, 0x316E,
        0x0A28, 0x2D78, 0x0B29}},
      {R"("x^2*3.5-1")", {0x2D78, 0x075E, 0x0332, 0x092A, 0x0433, 0x342E, 0x0635, 0x0C2D, 0x0231}},
      {R"("a\"b")", {0x1E61, 0x2822, 0x3062}},
      {R"("\\")", {0x2B5C}},
      {R"("")", {}},
      {R"("a b"   Enter)", {0x1E61, 0x3920, 0x3062, 0x1C0D}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyWords(MustParse(c.script)), c.words) << c.script;
  }
}

// Runs of blanks, and blanks at either end, make no empty tokens, so the numbers go from 1 to 4
// without a gap.
TEST(KeyScriptTest, BlanksOfEveryKindSeparateTokensAndNumberThem) {
  KeyScript script = MustParse("  Alt-F\t\"x\"\r\nEnter\n\n  Alt-P  ");
  ASSERT_EQ(script.steps.size(), 4u);
  EXPECT_EQ(script.steps[0].token, 1);
  EXPECT_EQ(script.steps[1].token, 2);
  EXPECT_EQ(script.steps[2].token, 3);
  EXPECT_EQ(script.steps[3].token, 4);
  EXPECT_EQ(KeyWords(script), (std::vector<uint16_t>{0x2100, 0x2D78, 0x1C0D, 0x1900}));
}

TEST(KeyScriptTest, EmptyScriptIsValid) {
  for (const char* text : {"", "   ", "\n\t\r\n"}) {
    EXPECT_TRUE(MustParse(text).steps.empty()) << '[' << text << ']';
  }
}

TEST(KeyScriptTest, TypeaheadCountBindsToTheNextKeyOnly) {
  // Six tokens give five steps: the two counts make no step of their own, and the text makes two.
  // The counts still take a number, so Esc is token 3 although it is the second step.
  KeyScript script = MustParse(R"(Alt-O @3 Esc Enter @0 "ab")");
  ASSERT_EQ(script.steps.size(), 5u);
  EXPECT_EQ(script.steps[0].testsBefore, -1);
  EXPECT_EQ(script.steps[1].keyWord, 0x011B);
  EXPECT_EQ(script.steps[1].testsBefore, 3);
  EXPECT_EQ(script.steps[1].token, 3);
  EXPECT_EQ(script.steps[2].testsBefore, -1);
  // Before text, the count goes with its first character.
  EXPECT_EQ(script.steps[3].testsBefore, 0);
  // The count was used up by a, so b is back at -1.
  EXPECT_EQ(script.steps[4].testsBefore, -1);
}

TEST(KeyScriptTest, SnapAndDumpStandInPlaceWithTheirFiles) {
  KeyScript script =
      MustParse(R"(snap:a.png Enter dump:out/state.json "snap:x" snap:"my pic.png")");
  // Three single steps, six characters of quoted text and the last snapshot: 3 + 6 + 1 = 10.
  ASSERT_EQ(script.steps.size(), 10u);
  EXPECT_EQ(script.steps[0].kind, Kind::kSnapshot);
  EXPECT_EQ(script.steps[0].path, "a.png");
  EXPECT_EQ(script.steps[1].kind, Kind::kKey);
  EXPECT_EQ(script.steps[2].kind, Kind::kDump);
  EXPECT_EQ(script.steps[2].path, "out/state.json");
  EXPECT_EQ(script.steps[2].token, 3);
  // A quoted token is always text, even one that reads like a snap: token.
  for (int i = 3; i < 9; ++i) EXPECT_EQ(script.steps[i].kind, Kind::kKey);
  // The first and last keys of the text are s and x, so the prefix was typed rather than stripped.
  EXPECT_EQ(script.steps[3].keyWord, 0x1F73);
  EXPECT_EQ(script.steps[8].keyWord, 0x2D78);
  // Quotes after the prefix let a file name hold a blank; they are not part of path.
  EXPECT_EQ(script.steps[9].kind, Kind::kSnapshot);
  EXPECT_EQ(script.steps[9].path, "my pic.png");
  EXPECT_EQ(script.steps[9].token, 5);
}

TEST(KeyScriptTest, WaitsStandInPlaceWithTheirTime) {
  KeyScript script = MustParse("wait:2000 Enter WAIT:0 @2 Esc wait:600000");
  // Six tokens again give five steps, since @2 only marks the Esc after it. The prefix ignores
  // case, and both 0 and 600000 are accepted as the ends of the range; 600001 is among the bad
  // tokens below.
  ASSERT_EQ(script.steps.size(), 5u);
  EXPECT_EQ(script.steps[0].kind, Kind::kWait);
  EXPECT_EQ(script.steps[0].milliseconds, 2000);
  EXPECT_EQ(script.steps[2].kind, Kind::kWait);
  EXPECT_EQ(script.steps[2].milliseconds, 0);
  EXPECT_EQ(script.steps[3].testsBefore, 2);
  EXPECT_EQ(script.steps[4].milliseconds, 600000);
  EXPECT_EQ(script.steps[4].token, 6);
}

TEST(KeyScriptTest, BadTokensAreNamedWithTheirPosition) {
  struct Case {
    const char* script;
    int token;
    const char* text;
    const char* reasonPart;
  };
  // A count without a key is reported at the count itself when the script ends there (Enter @3),
  // otherwise at the token that stands where the key should be (@3 snap:a.png). Empty quotes are
  // refused there too, as they have no first character to carry the count.
  const Case cases[] = {
      {"Enter Fx", 2, "Fx", "unknown key"},
      {"F11", 1, "F11", "F1 to F10"},
      {"F0", 1, "F0", "F1 to F10"},
      {"Alt-!", 1, "Alt-!", "letter or a digit"},
      {"Alt-AB", 1, "Alt-AB", "unknown key"},
      {"Ctrl-1", 1, "Ctrl-1", "letter"},
      {"key:12", 1, "key:12", "four hexadecimal"},
      {"key:12G4", 1, "key:12G4", "four hexadecimal"},
      {"key:12345", 1, "key:12345", "four hexadecimal"},
      {"Enter \"abc", 2, "\"abc", "not closed"},
      {"\"ab\"cd", 1, "\"ab\"cd", "after the closing quote"},
      {R"("a\nb")", 1, R"("a\nb")", "backslash"},
      {"@x Enter", 1, "@x", "count"},
      {"@", 1, "@", "count"},
      {"@-1 Enter", 1, "@-1", "count"},
      {"Enter @3", 2, "@3", "before a key"},
      {"@3 @4 Enter", 2, "@4", "before a key"},
      {"@3 snap:a.png Enter", 2, "snap:a.png", "before a key"},
      {"@3 \"\"", 2, "\"\"", "before a key"},
      {"snap:", 1, "snap:", "no file name"},
      {"Esc dump:", 2, "dump:", "no file name"},
      {"snap:\"a b", 1, "snap:\"a b", "not closed"},
      {"Enter snap:plot.jpg", 2, "snap:plot.jpg", "does not end in .png"},
      {"snap:\"my plot\"", 1, "snap:\"my plot\"", "does not end in .png"},
      {"Enter \"caf\xC3\xA9\"", 2, "\"caf\xC3\xA9\"", "US keyboard"},
      {"Enter Esc Tab Bogus", 4, "Bogus", "unknown key"},
      {"wait:", 1, "wait:", "milliseconds from 0 to 600000"},
      {"wait:1s", 1, "wait:1s", "milliseconds"},
      {"wait:600001", 1, "wait:600001", "milliseconds"},
      {"@1 wait:5 Enter", 2, "wait:5", "before a key"},
  };
  for (const Case& c : cases) {
    KeyScript script;
    script.steps.push_back({});  // a failed parse leaves the caller's script alone
    ScriptError error;
    ASSERT_FALSE(ParseKeyScript(c.script, &script, &error)) << c.script;
    EXPECT_EQ(error.token, c.token) << c.script;
    EXPECT_EQ(error.text, c.text) << c.script;
    // Matches only a part of the reason, so the words around it can change without touching this
    // table.
    EXPECT_NE(error.reason.find(c.reasonPart), std::string::npos)
        << c.script << ": " << error.reason;
    // Rows such as Enter Fx have a good token before the bad one: a parser that appended to
    // *script as it went would leave two steps here instead of one.
    EXPECT_EQ(script.steps.size(), 1u) << c.script;
  }
}

TEST(KeyScriptTest, ErrorDescriptionNamesTokenAndPosition) {
  KeyScript script;
  ScriptError error;
  ASSERT_FALSE(ParseKeyScript("Enter Enter F13", &script, &error));
  // Enter and its blank take 6 bytes, twice, so F13 starts at byte 13.
  EXPECT_EQ(DescribeScriptError(error),
            "key script token 3 'F13' (line 1, column 13): function keys are F1 to F10");
}

// The message is one short line whatever the script: a long token is cut,
// a quote left open quotes only the start of its line, and bytes that would
// steer the terminal are escaped.
TEST(KeyScriptTest, ErrorDescriptionIsOneShortPrintableLine) {
  // At 22 bytes a line this is 2.2 million bytes, more than kMostKeyScriptBytes. The lines hold
  // quote characters as well, yet the quote left open before them must be reported as not closed,
  // so a quote cannot be closed on a later line.
  std::string manyLines;
  for (int i = 0; i < 100000; ++i) manyLines += "Enter Alt-F \"x\" Enter\n";
  struct Case {
    std::string script;
    std::string description;
  };
  // Columns count bytes, so the tab before Bogus is column 1 and Bogus column 2. The cut comes
  // after 40 bytes, but 39 letters and a two-byte character are cut at 39, since byte 40 is only
  // the first half of that character.
  const Case cases[] = {
      {"Enter\n  Esc\r\n\tBogus Tab", "key script token 3 'Bogus' (line 3, column 2): unknown key"},
      {"Enter \"open quote\nEnter Enter\n" + manyLines,
       "key script token 2 '\"open quote...' (line 1, column 7): the quote is not closed"},
      {"Enter\n" + std::string(1000, 'A'),
       "key script token 2 '" + std::string(40, 'A') + "...' (line 2, column 1): unknown key"},
      // A cut falls before a UTF-8 character, not inside it.
      {std::string(39, 'e') + "\xC3\xA9\xC3\xA9",
       "key script token 1 '" + std::string(39, 'e') + "...' (line 1, column 1): unknown key"},
      {"\x1b]0;x\a", "key script token 1 '\\x1b]0;x\\x07' (line 1, column 1): unknown key"},
      {"Enter \"a\x9b"
       "2Jb\"",
       "key script token 2 '\"a\\x9b2Jb\"' (line 1, column 7): no key on a US keyboard types "
       "character 155"},
  };
  for (const Case& c : cases) {
    KeyScript script;
    ScriptError error;
    // Prints the description rather than the script, which can be megabytes long.
    ASSERT_FALSE(ParseKeyScript(c.script, &script, &error)) << c.description;
    EXPECT_EQ(DescribeScriptError(error), c.description);
  }
}

}  // namespace
}  // namespace host
