// The PC's keyboard as the classic keyboard services (INT 16h AH=00h) hand
// its keys over, for the frontends that turn a desktop's, a browser's or a
// terminal's keys into the virtual PC's. Each frontend names the key that
// was pressed as a `PcKey`; what the key gives with its modifiers and Num
// Lock is decided here, once for all of them. Keys that only the enhanced
// services report (Ctrl-Up, Alt-Enter, F11, ...) give no word.
#pragma once

#include <cstdint>
#include <optional>

namespace host {

struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// A key of the PC's keyboard: a key of the main block by the character it
// types, the others by name.
struct PcKey {
  enum Name : uint8_t {
    kNone,       // no key of the PC
    kMainBlock,  // types `character`
    kF1,
    kF2,
    kF3,
    kF4,
    kF5,
    kF6,
    kF7,
    kF8,
    kF9,
    kF10,
    kF11,
    kF12,
    // The cursor block.
    kUp,
    kDown,
    kLeft,
    kRight,
    kHome,
    kEnd,
    kPageUp,
    kPageDown,
    kInsert,
    kDelete,
    // The keypad: digits with Num Lock, the cursor block without.
    kPad0,
    kPad1,
    kPad2,
    kPad3,
    kPad4,
    kPad5,
    kPad6,
    kPad7,
    kPad8,
    kPad9,
    kPadPoint,
    // and its keys that only type.
    kPadPlus,
    kPadMinus,
    kPadTimes,
    kPadDivide,
    // The classic keyboard has one Enter; the keypad's is the same key.
    kEnter,
    kEsc,
    kBackspace,
    kTab,
    kPause,  // Break with Ctrl
  };
  Name name = kNone;
  // With kMainBlock: for Alt and Ctrl the key's unshifted character (a
  // letter in lower case); without them the character typed.
  char character = 0;
};

constexpr PcKey MainBlockKey(char character) { return PcKey{PcKey::kMainBlock, character}; }
// F1 to F12 by number; kNone for any other.
PcKey FunctionKey(int number);

// Without Alt and Ctrl a key of the main block types its character, which
// a frontend takes from the desktop in the user's layout; with them it is
// the key word BiosWordOf gives.
constexpr bool TypesCharacter(KeyModifiers modifiers) { return !modifiers.alt && !modifiers.ctrl; }

// The key word the BIOS hands over for the key with these modifiers, with
// Num Lock on or off (Shift turns it around for the keypad, as on the PC);
// none for a key that gives none. The main block without Alt or Ctrl gives
// the US keyboard's word of the character typed.
std::optional<uint16_t> BiosWordOf(PcKey key, KeyModifiers modifiers, bool numLock);

}  // namespace host
