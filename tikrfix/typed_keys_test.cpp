/*
 * Checks how raw key bytes are split into keys and how they build up a typed line. KeyLength gets
 * literal byte strings; TakeLineKey is fed through TypeKeys, one byte per call, with the same line
 * and echo strings carried along. One table uses the default editing keys, the last test changes
 * them.
 */
#include "tikrfix/typed_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace tikrfix {
namespace {

// In "\x1b[15~rest" the final byte ~ at index 4 gives 5. In "\x1b[\rx" the CR cannot be part of a
// sequence, so the count stops before it, at 2.
TEST(KeyLengthTest, OneKeyIsASequenceACharacterOrAByte) {
  struct Case {
    // A hex escape swallows every hex digit after it, so a literal is split where one follows, as
    // in "\xac" "1".
    std::string keys;
    std::size_t length;
  } cases[] = {
      {"", 0},
      {"yA.DAT\r", 1},
      {"\x1b", 1},
      {"\x1b[A", 3},        // an arrow key
      {"\x1b[15~rest", 5},  // F5, then other keys
      {"\x1b[1;5Dx", 6},    // Ctrl-Left
      {"\x1bOPx", 3},       // F1
      {"\x1bO", 2},         // cut short
      {"\x1bx", 2},         // Alt-x
      {"\x1b[\rx", 2},      // not a sequence past the CR
      {"\xc3\xa4y", 2},     // a with umlaut
      {"\xe2\x82\xac"
       "1",
       3},  // the euro sign
      {"\xf0\x9f\x98\x80", 4},
      {"\xe2\x82y", 2},  // a character cut short
      {"\xa4y", 1},      // a stray continuation byte
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeyLength(c.keys), c.length) << testing::PrintToString(c.keys);
}

struct Typed {
  std::string line;
  std::string echo;
  LineKey last = LineKey::kTaken;
  std::size_t used = 0;  // keys taken up to the one that ended the line
};

// The key that stops the loop is counted too: "A.DAT\rABC\r" gives used 6, and ABC is not applied.
Typed TypeKeys(const std::string& keys, const LineEditing& editing = {}) {
  Typed typed;
  for (char key : keys) {
    ++typed.used;
    typed.last = TakeLineKey(static_cast<uint8_t>(key), editing, &typed.line, &typed.echo);
    if (typed.last != LineKey::kTaken) break;
  }
  return typed;
}

// Rubbing out goes by columns, not bytes: ^A is one byte shown in two columns, so erasing it
// echoes "\b \b" twice, while the two bytes of \xc3\xa4 go together for one.
TEST(TakeLineKeyTest, EditsAndEchoesAsTheTerminalWould) {
  struct Case {
    const char* what;
    std::string keys;
    std::string line;
    std::string echo;
    LineKey last;
    std::size_t used;
  } cases[] = {
      {"a line ended by CR", "A.DAT\rABC\r", "A.DAT", "A.DAT\r\n", LineKey::kEnded, 6},
      {"a line ended by LF", "ABC\nx", "ABC", "ABC\r\n", LineKey::kEnded, 4},
      {"keys that run out", "A.D", "A.D", "A.D", LineKey::kTaken, 3},
      {"Backspace and ^H erase",
       "ABX\x7f"
       "C\x08"
       "D\r",
       "ABD", "ABX\b \bC\b \bD\r\n", LineKey::kEnded, 8},
      {"erasing an empty line",
       "\x7f"
       "A\r",
       "A", "A\r\n", LineKey::kEnded, 3},
      {"kill erases the line",
       "QQ\x15"
       "DEF\r",
       "DEF", "QQ\b \b\b \bDEF\r\n", LineKey::kEnded, 7},
      {"a UTF-8 character is erased whole", "A\xc3\xa4\x7f\r", "A", "A\xc3\xa4\b \b\r\n",
       LineKey::kEnded, 5},
      {"a control key shows as ^X and erases as two", "A\x01\x7f\x01\r", "A\x01",
       "A^A\b \b\b \b^A\r\n", LineKey::kEnded, 5},
      {"a tab shows as itself", "A\tB\r", "A\tB", "A\tB\r\n", LineKey::kEnded, 4},
      {"^D on an empty line ends the input", "\x04x", "", "", LineKey::kEndOfInput, 1},
      {"^D mid-line does nothing",
       "AB\x04"
       "C\r",
       "ABC", "ABC\r\n", LineKey::kEnded, 5},
      {"^C interrupts", "AB\x03x", "AB", "AB^C", LineKey::kInterrupt, 3},
      {"quit", "\x1cx", "", "^\\", LineKey::kQuit, 1},
      {"suspend", "\x1ax", "", "^Z", LineKey::kSuspend, 1},
  };
  for (const Case& c : cases) {
    Typed typed = TypeKeys(c.keys);
    EXPECT_EQ(typed.line, c.line) << c.what;
    EXPECT_EQ(typed.echo, c.echo) << c.what;
    EXPECT_EQ(typed.last, c.last) << c.what;
    EXPECT_EQ(typed.used, c.used) << c.what;
  }
}

TEST(TakeLineKeyTest, FollowsTheTerminalsSettings) {
  LineEditing quiet;
  quiet.echo = false;
  Typed typed = TypeKeys(
      "AB\x7f"
      "C\r",
      quiet);
  EXPECT_EQ(typed.line, "AC");
  // Rub-outs and the CR LF of Enter are silenced as well.
  EXPECT_EQ(typed.echo, "");
  EXPECT_EQ(typed.last, LineKey::kEnded);

  // Without signals ^C is a character of the line.
  LineEditing noSignals;
  noSignals.signals = false;
  typed = TypeKeys("A\x03\r", noSignals);
  EXPECT_EQ(typed.line, "A\x03");
  EXPECT_EQ(typed.last, LineKey::kEnded);

  // Other editing keys; a key switched off (0) is a character, not an edit.
  LineEditing other;
  other.erase = '#';
  other.kill = '@';
  other.endOfFile = 0;
  // The first # takes off B, @ clears AC, and the second # takes off E, which leaves DF.
  typed = TypeKeys("AB#C@DE#F\r", other);
  EXPECT_EQ(typed.line, "DF");
  // The length 2 is given because a plain literal would end at the NUL. The line is empty here, so
  // a key 0 that matched endOfFile 0 would end the input.
  typed = TypeKeys(std::string("\0\r", 2), other);
  EXPECT_EQ(typed.line, std::string("\0", 1));
  EXPECT_EQ(typed.last, LineKey::kEnded);
}

}  // namespace
}  // namespace tikrfix
