#include "host/keys/browser_keys.h"

#include <optional>
#include <string>

#include "host/keys/bios_keys.h"
#include "host/keys/typed_text.h"
#include "platform/key_codes.h"

namespace host {
namespace {

BrowserKey Bios(std::optional<uint16_t> word) {
  BrowserKey key;
  if (word) {
    key.action = BrowserKey::Action::kBiosKeys;
    key.words.push_back(*word);
  }
  return key;
}

BrowserKey Act(BrowserKey::Action action) {
  BrowserKey key;
  key.action = action;
  return key;
}

struct KeypadKey {
  std::string_view code;
  char digit;        // with Num Lock
  CursorKey cursor;  // without
  bool hasCursor;
  uint8_t scanCode;
};

constexpr KeypadKey kKeypad[] = {
    {"Numpad7", '7', CursorKey::kHome, true, 0x47},
    {"Numpad8", '8', CursorKey::kUp, true, 0x48},
    {"Numpad9", '9', CursorKey::kPageUp, true, 0x49},
    {"Numpad4", '4', CursorKey::kLeft, true, 0x4B},
    {"Numpad5", '5', CursorKey::kLeft, false, 0x4C},
    {"Numpad6", '6', CursorKey::kRight, true, 0x4D},
    {"Numpad1", '1', CursorKey::kEnd, true, 0x4F},
    {"Numpad2", '2', CursorKey::kDown, true, 0x50},
    {"Numpad3", '3', CursorKey::kPageDown, true, 0x51},
    {"Numpad0", '0', CursorKey::kInsert, true, 0x52},
    {"NumpadDecimal", '.', CursorKey::kDelete, true, 0x53},
};

struct CursorBlockKey {
  std::string_view code;
  CursorKey cursor;
};

constexpr CursorBlockKey kCursorBlock[] = {
    {"ArrowUp", CursorKey::kUp},     {"ArrowDown", CursorKey::kDown},
    {"ArrowLeft", CursorKey::kLeft}, {"ArrowRight", CursorKey::kRight},
    {"Home", CursorKey::kHome},      {"End", CursorKey::kEnd},
    {"PageUp", CursorKey::kPageUp},  {"PageDown", CursorKey::kPageDown},
    {"Insert", CursorKey::kInsert},  {"Delete", CursorKey::kDelete},
};

// The keys of the main block that Alt and Ctrl combine with, by the
// character of their place on a US keyboard.
struct MainBlockKey {
  std::string_view code;
  char character;
};

constexpr MainBlockKey kMainBlockPunctuation[] = {
    {"Minus", '-'},      {"Equal", '='},     {"BracketLeft", '['}, {"BracketRight", ']'},
    {"Backslash", '\\'}, {"Semicolon", ';'}, {"Quote", '\''},      {"Backquote", '`'},
    {"Comma", ','},      {"Period", '.'},    {"Slash", '/'},       {"Space", ' '},
};

// The unshifted character of the key at this place on a US keyboard, 0 for
// none.
char UsCharacterAt(std::string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
    return static_cast<char>(code[3] - 'A' + 'a');
  }
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') {
    return code[5];
  }
  for (const MainBlockKey& key : kMainBlockPunctuation) {
    if (key.code == code) return key.character;
  }
  return 0;
}

// The number of the function key F1 to F24 that `code` names, 0 for none.
int FunctionKeyNumber(std::string_view code) {
  if (code.size() < 2 || code.size() > 3 || code[0] != 'F') return 0;
  int number = 0;
  for (char c : code.substr(1)) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number;
}

// The one character that `key` types, as UTF-8 of a single code point;
// names of keys ("Enter", "Shift", "Dead") are longer words.
bool IsOneCharacter(std::string_view key) {
  if (key.empty()) return false;
  const auto lead = static_cast<unsigned char>(key[0]);
  std::size_t length = 1;
  if (lead >= 0xF0) {
    length = 4;
  } else if (lead >= 0xE0) {
    length = 3;
  } else if (lead >= 0xC0) {
    length = 2;
  }
  return key.size() == length;
}

// The character Alt or Ctrl goes with: the letter the user's layout puts
// on the key, as in the window; for a shifted or foreign character (and
// the Option key of a Mac, which types one), the key's place on a US
// keyboard.
char CombiningCharacter(const BrowserKeyEvent& event) {
  if (event.key.size() == 1) {
    const char c = event.key[0];
    if (c >= 'a' && c <= 'z') return c;
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    if (!event.shift && c > ' ' && c < 0x7F) return c;
  }
  return UsCharacterAt(event.code);
}

}  // namespace

BrowserKeyEvent BrowserKeyEventOf(std::string_view code, std::string_view key, int modifiers) {
  BrowserKeyEvent event;
  event.code = code;
  event.key = key;
  event.shift = (modifiers & kBrowserShift) != 0;
  event.ctrl = (modifiers & kBrowserCtrl) != 0;
  event.alt = (modifiers & kBrowserAlt) != 0;
  event.altGraph = (modifiers & kBrowserAltGraph) != 0;
  event.meta = (modifiers & kBrowserMeta) != 0;
  return event;
}

BrowserKey MapBrowserKey(const BrowserKeyEvent& event) {
  if (event.meta) return BrowserKey{};
  KeyModifiers modifiers;
  modifiers.shift = event.shift;
  // AltGr types characters; where the system reports it as Ctrl and Alt
  // too, those are part of it.
  modifiers.ctrl = event.ctrl && !event.altGraph;
  modifiers.alt = event.alt && !event.altGraph;
  const std::string_view code = event.code;

  if (code == "F11") return Act(BrowserKey::Action::kToggleFullscreen);
  if (code == "F12") return Act(BrowserKey::Action::kScreenshot);
  // Ctrl turns Pause into Break on the PC's keyboard, and browsers name it
  // "Cancel" then.
  if (code == "Pause" || event.key == "Cancel") {
    return modifiers.ctrl ? Bios(platform::kCtrlBreakKey) : BrowserKey{};
  }
  if (const int number = FunctionKeyNumber(code); number > 0) {
    return Bios(FunctionKeyWordWith(number, modifiers));
  }
  for (const CursorBlockKey& block : kCursorBlock) {
    if (block.code == code) return Bios(CursorKeyWord(block.cursor, modifiers));
  }
  for (const KeypadKey& pad : kKeypad) {
    if (pad.code != code) continue;
    // The system has applied Num Lock (and Shift, which turns it around):
    // a digit key is a digit, a cursor key a cursor key.
    const bool digits = IsOneCharacter(event.key);
    if (digits && !modifiers.alt && !modifiers.ctrl) {
      return Bios(platform::KeyWord(pad.scanCode, static_cast<uint8_t>(pad.digit)));
    }
    if (!pad.hasCursor) return BrowserKey{};
    KeyModifiers cursorModifiers = modifiers;
    cursorModifiers.shift = false;
    return Bios(CursorKeyWord(pad.cursor, cursorModifiers));
  }
  if (code == "NumpadAdd") return Bios(platform::KeyWord(0x4E, '+'));
  if (code == "NumpadSubtract") return Bios(platform::KeyWord(0x4A, '-'));
  if (code == "NumpadMultiply") return Bios(platform::KeyWord(0x37, '*'));
  if (code == "NumpadDivide") return Bios(platform::KeyWord(0x35, '/'));
  if (code == "Enter" || code == "NumpadEnter") {
    if (modifiers.alt) return BrowserKey{};
    return Bios(modifiers.ctrl ? platform::KeyWord(0x1C, 0x0A) : platform::kEnterKey);
  }
  if (code == "Escape") return Bios(platform::kEscKey);
  if (code == "Backspace") {
    if (modifiers.alt) return BrowserKey{};
    return Bios(modifiers.ctrl ? platform::KeyWord(0x0E, 0x7F) : platform::kBackspaceKey);
  }
  if (code == "Tab") {
    if (modifiers.alt || modifiers.ctrl) return BrowserKey{};
    return Bios(modifiers.shift ? platform::KeyWord(0x0F, 0) : platform::kTabKey);
  }

  // The main block. Keys without a character (modifiers, media keys, dead
  // keys) have names for their `key`.
  if (!IsOneCharacter(event.key)) return BrowserKey{};
  if (modifiers.alt || modifiers.ctrl) {
    const char character = CombiningCharacter(event);
    if (character == 0) return BrowserKey{};
    if (modifiers.alt) return Bios(AltCharacterKeyWord(character));
    if (character == ' ') return Bios(platform::TypedKeyWord(' '));
    return Bios(CtrlCharacterKeyWord(character));
  }
  BrowserKey typed;
  typed.words = TypedTextKeyWords(std::string(event.key).c_str());
  if (!typed.words.empty()) typed.action = BrowserKey::Action::kBiosKeys;
  return typed;
}

}  // namespace host
