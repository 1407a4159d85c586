/*
 * Turns a named key, its modifiers and Num Lock into the 16-bit word of the classic keyboard
 * services: scan code in the high byte, character in the low one. BiosWordOf sorts the key into
 * function keys, cursor block, keypad or the rest and passes it to that group's helper; the keypad
 * falls back on the cursor table when it types no digit. Nothing here keeps state, and a
 * combination without a word gives nullopt.
 */
#include "host/keys/bios_keys.h"

#include "platform/key_codes.h"

namespace host {
namespace {

namespace scan = platform::scan;
using platform::KeyWord;

// The words of a cursor key carry character 0, so only the scan codes differ between plain and
// Ctrl.
struct CursorCodes {
  PcKey::Name key;
  uint8_t plain;
  uint8_t ctrl;  // 0: none
};

constexpr CursorCodes kCursorCodes[] = {
    {PcKey::kUp, scan::kUp, 0},
    {PcKey::kDown, scan::kDown, 0},
    {PcKey::kLeft, scan::kLeft, scan::kCtrlLeft},
    {PcKey::kRight, scan::kRight, scan::kCtrlRight},
    {PcKey::kHome, scan::kHome, scan::kCtrlHome},
    {PcKey::kEnd, scan::kEnd, scan::kCtrlEnd},
    {PcKey::kPageUp, scan::kPageUp, scan::kCtrlPageUp},
    {PcKey::kPageDown, scan::kPageDown, scan::kCtrlPageDown},
    {PcKey::kInsert, scan::kInsert, 0},
    {PcKey::kDelete, scan::kDelete, 0},
};

struct KeypadCodes {
  PcKey::Name key;
  char digit;          // with Num Lock
  PcKey::Name cursor;  // without: kNone for the 5
  uint8_t scanCode;
};

constexpr KeypadCodes kKeypadCodes[] = {
    {PcKey::kPad7, '7', PcKey::kHome, scan::kHome},
    {PcKey::kPad8, '8', PcKey::kUp, scan::kUp},
    {PcKey::kPad9, '9', PcKey::kPageUp, scan::kPageUp},
    {PcKey::kPad4, '4', PcKey::kLeft, scan::kLeft},
    {PcKey::kPad5, '5', PcKey::kNone, scan::kPad5},
    {PcKey::kPad6, '6', PcKey::kRight, scan::kRight},
    {PcKey::kPad1, '1', PcKey::kEnd, scan::kEnd},
    {PcKey::kPad2, '2', PcKey::kDown, scan::kDown},
    {PcKey::kPad3, '3', PcKey::kPageDown, scan::kPageDown},
    {PcKey::kPad0, '0', PcKey::kInsert, scan::kInsert},
    {PcKey::kPadPoint, '.', PcKey::kDelete, scan::kDelete},
};

// Serves both tables, as each row type has a `key` member. The pointer goes into a constexpr table
// and stays valid; nullptr means the key is not in it.
template <typename Codes, std::size_t N>
const Codes* Find(const Codes (&table)[N], PcKey::Name key) {
  for (const Codes& codes : table) {
    if (codes.key == key) return &codes;
  }
  return nullptr;
}

std::optional<uint16_t> CursorWord(const CursorCodes& codes, KeyModifiers modifiers) {
  // The ROM looks at Alt before Ctrl; Alt with a cursor key types a
  // character code on the keypad instead, which is not a key of its own.
  if (modifiers.alt) return std::nullopt;
  if (modifiers.ctrl) {
    // Up, Down, Insert and Delete have no Ctrl word here; without this test they would give word
    // 0, which is Ctrl-Break's.
    if (codes.ctrl == 0) return std::nullopt;
    return KeyWord(codes.ctrl, 0);
  }
  return KeyWord(codes.plain, 0);
}

std::optional<uint16_t> KeypadWord(const KeypadCodes& codes, KeyModifiers modifiers, bool numLock) {
  // Shift inverts Num Lock: a digit comes when exactly one of them is on. Keypad 0 with Shift and
  // Num Lock off gives 0x5230. Alt or Ctrl rules digits out in either state.
  if (numLock != modifiers.shift && !modifiers.alt && !modifiers.ctrl) {
    return KeyWord(codes.scanCode, static_cast<uint8_t>(codes.digit));
  }
  const CursorCodes* cursor = Find(kCursorCodes, codes.cursor);
  // The 5 has kNone for its cursor key, which no row of kCursorCodes holds, so it ends here.
  if (cursor == nullptr) return std::nullopt;
  // Shift has done its part in choosing the cursor key.
  KeyModifiers cursorModifiers = modifiers;
  cursorModifiers.shift = false;
  return CursorWord(*cursor, cursorModifiers);
}

// Takes numbers from 1 up. Alt wins over Ctrl, and Ctrl over Shift. Each set of ten has
// consecutive scan codes: Ctrl-F10 is 0x5E + 9 = 0x67, word 0x6700.
std::optional<uint16_t> FunctionWord(int number, KeyModifiers modifiers) {
  if (number > 10) return std::nullopt;
  uint8_t first = scan::kF1;
  if (modifiers.alt) {
    first = scan::kAltF1;
  } else if (modifiers.ctrl) {
    first = scan::kCtrlF1;
  } else if (modifiers.shift) {
    first = scan::kShiftF1;
  }
  return KeyWord(static_cast<uint8_t>(first + number - 1), 0);
}

std::optional<uint16_t> AltMainBlockWord(char key) {
  if (key == '-') return KeyWord(scan::kAltMinus, 0);
  if (key == '=') return KeyWord(scan::kAltEquals, 0);
  const uint16_t word = platform::AltKeyWord(key);
  // A zero from the platform's lookup means no such key; it must become nullopt, since an optional
  // holding 0 counts as a word.
  if (word == 0) return std::nullopt;
  return word;
}

// Ctrl with a key that has a control character besides the letters.
std::optional<uint16_t> CtrlMainBlockWord(char key) {
  switch (key) {
    case ' ':
      return platform::TypedKeyWord(' ');
    case '2':
      // The character is NUL but the scan code keeps the word nonzero: 0x0300.
      return KeyWord(scan::k2, 0x00);
    case '6':
      return KeyWord(scan::k6, 0x1E);
    case '-':
      return KeyWord(scan::kMinus, 0x1F);
    case '[':
      return KeyWord(scan::kLeftBracket, 0x1B);
    case '\\':
      return KeyWord(scan::kBackslash, 0x1C);
    case ']':
      return KeyWord(scan::kRightBracket, 0x1D);
    default:
      break;
  }
  const uint16_t word = platform::CtrlKeyWord(key);
  if (word == 0) return std::nullopt;
  return word;
}

std::optional<uint16_t> MainBlockWord(char character, KeyModifiers modifiers) {
  if (modifiers.alt) return AltMainBlockWord(character);
  if (modifiers.ctrl) return CtrlMainBlockWord(character);
  const uint16_t word = platform::TypedKeyWord(character);
  if (word == 0) return std::nullopt;
  return word;
}

}  // namespace

// F11 and F12 are named although FunctionWord gives them no word, so a frontend can recognise them
// and use them for itself.
PcKey FunctionKey(int number) {
  if (number < 1 || number > 12) return PcKey{};
  return PcKey{static_cast<PcKey::Name>(PcKey::kF1 + number - 1)};
}

std::optional<uint16_t> BiosWordOf(PcKey key, KeyModifiers modifiers, bool numLock) {
  // Relies on kF1 to kF12 being consecutive in PcKey::Name.
  if (key.name >= PcKey::kF1 && key.name <= PcKey::kF12) {
    return FunctionWord(key.name - PcKey::kF1 + 1, modifiers);
  }
  if (const CursorCodes* codes = Find(kCursorCodes, key.name)) return CursorWord(*codes, modifiers);
  if (const KeypadCodes* codes = Find(kKeypadCodes, key.name)) {
    return KeypadWord(*codes, modifiers, numLock);
  }
  switch (key.name) {
    case PcKey::kMainBlock:
      return MainBlockWord(key.character, modifiers);
    // These four keypad keys ignore the modifiers and Num Lock.
    case PcKey::kPadPlus:
      return KeyWord(scan::kPadPlus, '+');
    case PcKey::kPadMinus:
      return KeyWord(scan::kPadMinus, '-');
    case PcKey::kPadTimes:
      return KeyWord(scan::kPadTimes, '*');
    case PcKey::kPadDivide:
      return KeyWord(scan::kPadDivide, '/');
    case PcKey::kEnter:
      // Tested before Ctrl, so Ctrl-Alt-Enter gives no word either.
      if (modifiers.alt) return std::nullopt;
      return modifiers.ctrl ? KeyWord(scan::kEnter, '\n') : platform::kEnterKey;
    case PcKey::kEsc:
      return platform::kEscKey;
    case PcKey::kBackspace:
      if (modifiers.alt) return std::nullopt;
      return modifiers.ctrl ? KeyWord(scan::kBackspace, 0x7F) : platform::kBackspaceKey;
    case PcKey::kTab:
      if (modifiers.alt || modifiers.ctrl) return std::nullopt;
      // Shift-Tab keeps Tab's scan code with character 0: 0x0F00 instead of 0x0F09.
      return modifiers.shift ? KeyWord(scan::kTab, 0) : platform::kTabKey;
    case PcKey::kPause:
      if (!modifiers.ctrl) return std::nullopt;
      // This word is 0x0000, a real result: callers must ask whether the optional holds a value,
      // not whether the word is nonzero.
      return platform::kCtrlBreakKey;
    default:
      return std::nullopt;
  }
}

}  // namespace host
