#include "host/keys/browser_keys.h"

#include <optional>
#include <string>

#include "host/keys/bios_keys.h"
#include "host/keys/typed_text.h"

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

// The keys outside the main block, by their place on the keyboard. The
// function keys come by number.
struct NamedKey {
  std::string_view code;
  PcKey::Name key;
};

constexpr NamedKey kNamedKeys[] = {
    {"ArrowUp", PcKey::kUp},
    {"ArrowDown", PcKey::kDown},
    {"ArrowLeft", PcKey::kLeft},
    {"ArrowRight", PcKey::kRight},
    {"Home", PcKey::kHome},
    {"End", PcKey::kEnd},
    {"PageUp", PcKey::kPageUp},
    {"PageDown", PcKey::kPageDown},
    {"Insert", PcKey::kInsert},
    {"Delete", PcKey::kDelete},
    {"Numpad0", PcKey::kPad0},
    {"Numpad1", PcKey::kPad1},
    {"Numpad2", PcKey::kPad2},
    {"Numpad3", PcKey::kPad3},
    {"Numpad4", PcKey::kPad4},
    {"Numpad5", PcKey::kPad5},
    {"Numpad6", PcKey::kPad6},
    {"Numpad7", PcKey::kPad7},
    {"Numpad8", PcKey::kPad8},
    {"Numpad9", PcKey::kPad9},
    {"NumpadDecimal", PcKey::kPadPoint},
    {"NumpadAdd", PcKey::kPadPlus},
    {"NumpadSubtract", PcKey::kPadMinus},
    {"NumpadMultiply", PcKey::kPadTimes},
    {"NumpadDivide", PcKey::kPadDivide},
    {"Enter", PcKey::kEnter},
    {"NumpadEnter", PcKey::kEnter},
    {"Escape", PcKey::kEsc},
    {"Backspace", PcKey::kBackspace},
    {"Tab", PcKey::kTab},
    {"Pause", PcKey::kPause},
};

// The keys of the main block that Alt and Ctrl combine with, by the
// character of their place on a US keyboard.
struct UsKeyPlace {
  std::string_view code;
  char character;
};

constexpr UsKeyPlace kMainBlockPunctuation[] = {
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
  for (const UsKeyPlace& key : kMainBlockPunctuation) {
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

// The key outside the main block at this place; kNone for a function key
// the PC lacks (F13 to F24), none at all for a key of the main block (or of
// no keyboard), which goes by its character.
std::optional<PcKey> NamedKeyAt(std::string_view code) {
  if (const int number = FunctionKeyNumber(code); number > 0) return FunctionKey(number);
  for (const NamedKey& named : kNamedKeys) {
    if (named.code == code) return PcKey{named.key};
  }
  return std::nullopt;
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
  // The page is not told Num Lock: the system has applied it, and Shift,
  // which turns it around, so a keypad key that types a character is a
  // digit. Num Lock is then whatever gives that with this Shift.
  const bool numLock = IsOneCharacter(event.key) != modifiers.shift;

  std::optional<PcKey> named = NamedKeyAt(event.code);
  if (named && named->name == PcKey::kF11) return Act(BrowserKey::Action::kToggleFullscreen);
  if (named && named->name == PcKey::kF12) return Act(BrowserKey::Action::kScreenshot);
  // Ctrl turns Pause into Break on the PC's keyboard, and browsers name it
  // "Cancel" then.
  if (event.key == "Cancel") named = PcKey{PcKey::kPause};
  if (named) return Bios(BiosWordOf(*named, modifiers, numLock));

  // The main block. Keys without a character (modifiers, media keys, dead
  // keys) have names for their `key`.
  if (!IsOneCharacter(event.key)) return BrowserKey{};
  if (!TypesCharacter(modifiers)) {
    return Bios(BiosWordOf(MainBlockKey(CombiningCharacter(event)), modifiers, numLock));
  }
  BrowserKey typed;
  typed.words = TypedTextKeyWords(std::string(event.key).c_str());
  if (!typed.words.empty()) typed.action = BrowserKey::Action::kBiosKeys;
  return typed;
}

}  // namespace host
