/*
 * Checks BiosWordOf, and FunctionKey and MainBlockKey on the way, against a table of expected key
 * words. Each row names a key, its modifiers and the Num Lock state, and one loop runs them all.
 * The rows go through the function keys, cursor block, keypad, named typing keys and main block,
 * with the combinations that give no word beside those that do.
 */
#include "host/keys/bios_keys.h"

#include <gtest/gtest.h>

#include <optional>

namespace host {
namespace {

// The modifier sets the rows share. Designated initializers leave the modifiers not named at
// false, and rows needing another set spell it out in place.
constexpr KeyModifiers kPlain{};
constexpr KeyModifiers kShift{.shift = true};
constexpr KeyModifiers kCtrl{.ctrl = true};
constexpr KeyModifiers kAlt{.alt = true};
// Used where Alt must win over Ctrl, as with 'c', which gives Alt-C's 0x2E00 and not a control
// character, and where Alt must not matter, as with Break.
constexpr KeyModifiers kCtrlAlt{.ctrl = true, .alt = true};
// Shows that Ctrl keeps the keypad from typing digits: keypad 1 with Shift and Num Lock off would
// be a digit, but with Ctrl added it is Ctrl-End, 0x7500.
constexpr KeyModifiers kShiftCtrl{.shift = true, .ctrl = true};

// Differs from a word of 0: the Ctrl-Break rows expect an optional that holds 0x0000, and an empty
// one would fail them.
constexpr std::optional<uint16_t> kNoWord = std::nullopt;

TEST(BiosKeysTest, EachKeyWithItsModifiersGivesItsWord) {
  struct Case {
    // Printed when the row fails, and the only thing that tells which row it was, so it should be
    // unique.
    const char* name;
    // Rows with a bare name such as {PcKey::kUp} leave `character` at 0; main block rows need
    // MainBlockKey to set both members.
    PcKey key;
    KeyModifiers modifiers;
    // Matters to the keypad's digits and point only. Home in the cursor block stays 0x4700 with it
    // on, while keypad 7 changes from 0x4700 to 0x4737.
    bool numLock;
    // Scan code in the high byte, character in the low one: 0x1F73 is scan code 0x1F with 's',
    // 0x73.
    std::optional<uint16_t> word;
  };
  // For a main block key with Alt or Ctrl the character is the unshifted one, so Alt-Shift-Q is
  // written as 'q' with both modifiers. The '^' row shows the other side: the shifted character of
  // the 6 key gives no word with Ctrl, where '6' gives 0x071E.
  const Case cases[] = {
      {"F1", FunctionKey(1), kPlain, false, 0x3B00},
      {"F10", FunctionKey(10), kPlain, false, 0x4400},
      {"Shift-F1", FunctionKey(1), kShift, false, 0x5400},
      {"Ctrl-F10", FunctionKey(10), kCtrl, false, 0x6700},
      {"Alt-F1", FunctionKey(1), kAlt, false, 0x6800},
      {"Alt wins over Ctrl and Shift", FunctionKey(2), {true, true, true}, false, 0x6900},
      {"F11 is enhanced only", FunctionKey(11), kPlain, false, kNoWord},
      {"F12 is enhanced only", FunctionKey(12), kShift, false, kNoWord},
      {"F13 is no key", FunctionKey(13), kPlain, false, kNoWord},

      {"Up", {PcKey::kUp}, kPlain, false, 0x4800},
      {"Shift changes no cursor key", {PcKey::kPageDown}, kShift, false, 0x5100},
      {"Ctrl-Left", {PcKey::kLeft}, kCtrl, false, 0x7300},
      {"Ctrl-Right", {PcKey::kRight}, kCtrl, false, 0x7400},
      {"Ctrl-End", {PcKey::kEnd}, kCtrl, false, 0x7500},
      {"Ctrl-PgDn", {PcKey::kPageDown}, kCtrl, false, 0x7600},
      {"Ctrl-Home", {PcKey::kHome}, kCtrl, false, 0x7700},
      {"Ctrl-PgUp", {PcKey::kPageUp}, kCtrl, false, 0x8400},
      {"Ctrl-Up is enhanced only", {PcKey::kUp}, kCtrl, false, kNoWord},
      {"Ctrl-Ins is enhanced only", {PcKey::kInsert}, kCtrl, false, kNoWord},
      {"Alt with a cursor key is none", {PcKey::kDelete}, kAlt, false, kNoWord},
      {"Num Lock leaves the cursor block alone", {PcKey::kHome}, kPlain, true, 0x4700},

      {"keypad 7 with Num Lock", {PcKey::kPad7}, kPlain, true, 0x4737},
      {"keypad 7 without", {PcKey::kPad7}, kPlain, false, 0x4700},
      {"Shift turns Num Lock off", {PcKey::kPad8}, kShift, true, 0x4800},
      {"Shift turns Num Lock on", {PcKey::kPad0}, kShift, false, 0x5230},
      {"keypad point with Num Lock", {PcKey::kPadPoint}, kPlain, true, 0x532E},
      {"keypad point without", {PcKey::kPadPoint}, kPlain, false, 0x5300},
      {"keypad 5 with Num Lock", {PcKey::kPad5}, kPlain, true, 0x4C35},
      {"keypad 5 without is none", {PcKey::kPad5}, kPlain, false, kNoWord},
      {"Ctrl with the keypad is Ctrl with its cursor key", {PcKey::kPad4}, kCtrl, true, 0x7300},
      {"Ctrl-Shift with the keypad", {PcKey::kPad1}, kShiftCtrl, false, 0x7500},
      {"Ctrl with keypad 8 is none", {PcKey::kPad8}, kCtrl, true, kNoWord},
      {"Alt with the keypad is none", {PcKey::kPad3}, kAlt, true, kNoWord},
      {"keypad plus", {PcKey::kPadPlus}, kPlain, false, 0x4E2B},
      {"keypad minus", {PcKey::kPadMinus}, kPlain, true, 0x4A2D},
      {"keypad times", {PcKey::kPadTimes}, kShift, false, 0x372A},
      {"keypad divide", {PcKey::kPadDivide}, kCtrlAlt, false, 0x352F},

      {"Enter", {PcKey::kEnter}, kPlain, false, 0x1C0D},
      {"Shift-Enter", {PcKey::kEnter}, kShift, false, 0x1C0D},
      {"Ctrl-Enter", {PcKey::kEnter}, kCtrl, false, 0x1C0A},
      {"Alt-Enter is enhanced only", {PcKey::kEnter}, kAlt, false, kNoWord},
      {"Esc", {PcKey::kEsc}, kPlain, false, 0x011B},
      {"Ctrl-Esc", {PcKey::kEsc}, kCtrl, false, 0x011B},
      {"Backspace", {PcKey::kBackspace}, kPlain, false, 0x0E08},
      {"Ctrl-Backspace", {PcKey::kBackspace}, kCtrl, false, 0x0E7F},
      {"Alt-Backspace is enhanced only", {PcKey::kBackspace}, kAlt, false, kNoWord},
      {"Tab", {PcKey::kTab}, kPlain, false, 0x0F09},
      {"Shift-Tab", {PcKey::kTab}, kShift, false, 0x0F00},
      {"Ctrl-Tab is enhanced only", {PcKey::kTab}, kCtrl, false, kNoWord},
      {"Ctrl-Break", {PcKey::kPause}, kCtrl, false, 0x0000},
      {"Ctrl-Alt-Break", {PcKey::kPause}, kCtrlAlt, false, 0x0000},
      {"Pause alone gives no word", {PcKey::kPause}, kPlain, false, kNoWord},

      {"a letter types its US word", MainBlockKey('s'), kPlain, false, 0x1F73},
      {"a shifted character types its US word", MainBlockKey('('), kShift, false, 0x0A28},
      {"a character of no US key", MainBlockKey('\x80'), kPlain, false, kNoWord},
      {"Alt-F", MainBlockKey('f'), kAlt, false, 0x2100},
      {"Alt-Shift-Q is Alt-Q", MainBlockKey('q'), {.shift = true, .alt = true}, false, 0x1000},
      {"Alt-9", MainBlockKey('9'), kAlt, false, 0x8000},
      {"Alt-0", MainBlockKey('0'), kAlt, false, 0x8100},
      {"Alt--", MainBlockKey('-'), kAlt, false, 0x8200},
      {"Alt-=", MainBlockKey('='), kAlt, false, 0x8300},
      {"Alt-; is none", MainBlockKey(';'), kAlt, false, kNoWord},
      {"Alt wins over Ctrl", MainBlockKey('c'), kCtrlAlt, false, 0x2E00},
      {"Ctrl-A", MainBlockKey('a'), kCtrl, false, 0x1E01},
      {"Ctrl-Z", MainBlockKey('z'), kCtrl, false, 0x2C1A},
      {"Ctrl-2 is NUL", MainBlockKey('2'), kCtrl, false, 0x0300},
      {"Ctrl-6", MainBlockKey('6'), kCtrl, false, 0x071E},
      {"Ctrl--", MainBlockKey('-'), kCtrl, false, 0x0C1F},
      {"Ctrl-[", MainBlockKey('['), kCtrl, false, 0x1A1B},
      {"Ctrl-\\", MainBlockKey('\\'), kCtrl, false, 0x2B1C},
      {"Ctrl-]", MainBlockKey(']'), kCtrl, false, 0x1B1D},
      {"Ctrl-Space is Space", MainBlockKey(' '), kCtrl, false, 0x3920},
      {"Ctrl-1 is none", MainBlockKey('1'), kCtrl, false, kNoWord},
      {"Ctrl with the shifted 6 is none", MainBlockKey('^'), kCtrl, false, kNoWord},

      {"no key", PcKey{}, kPlain, true, kNoWord},
      {"no key with modifiers", PcKey{}, kCtrlAlt, false, kNoWord},
  };
  // EXPECT_EQ doesn't stop the test, so one run reports all the rows that fail.
  for (const Case& c : cases) {
    const std::optional<uint16_t> word = BiosWordOf(c.key, c.modifiers, c.numLock);
    // The word is printed in hex to match the table, 4737 rather than 18231. A missing word shows
    // as ffff, which no row expects.
    EXPECT_EQ(word, c.word) << c.name << std::hex << ": got " << word.value_or(0xFFFF);
  }
}

}  // namespace
}  // namespace host
