// The BIOS key words of keys with modifiers, as the classic keyboard
// services (INT 16h AH=00h) hand them over, for the frontends that turn a
// desktop's or a terminal's keys into the virtual PC's. Keys that only the
// enhanced services report (Ctrl-Up, Alt-Enter, F11, ...) have none.
#pragma once

#include <cstdint>
#include <optional>

namespace host {

struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

enum class CursorKey {
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete
};

std::optional<uint16_t> CursorKeyWord(CursorKey key, KeyModifiers modifiers);
// F1 to F10 plain, with Shift, Ctrl or Alt.
std::optional<uint16_t> FunctionKeyWordWith(int number, KeyModifiers modifiers);
// Alt with a key of the main block, named by its unshifted character:
// letters, digits, '-' and '='.
std::optional<uint16_t> AltCharacterKeyWord(char key);
// Ctrl with a key of the main block: letters, '2', '6', '-', '[', '\\', ']'.
std::optional<uint16_t> CtrlCharacterKeyWord(char key);

}  // namespace host
