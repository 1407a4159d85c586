#include "host/window/sdl_keys.h"

#include <optional>

#include "host/keys/bios_keys.h"
#include "platform/key_codes.h"

namespace host {
namespace {

WindowKey Bios(std::optional<uint16_t> word) {
  WindowKey key;
  if (word) {
    key.action = WindowKey::Action::kBiosKey;
    key.word = *word;
  }
  return key;
}

WindowKey Act(WindowKey::Action action) {
  WindowKey key;
  key.action = action;
  return key;
}

struct KeypadKey {
  SDL_Scancode scancode;
  char digit;        // with Num Lock
  CursorKey cursor;  // without
  bool hasCursor;
  uint8_t scanCode;
};

constexpr KeypadKey kKeypad[] = {
    {SDL_SCANCODE_KP_7, '7', CursorKey::kHome, true, 0x47},
    {SDL_SCANCODE_KP_8, '8', CursorKey::kUp, true, 0x48},
    {SDL_SCANCODE_KP_9, '9', CursorKey::kPageUp, true, 0x49},
    {SDL_SCANCODE_KP_4, '4', CursorKey::kLeft, true, 0x4B},
    {SDL_SCANCODE_KP_5, '5', CursorKey::kLeft, false, 0x4C},
    {SDL_SCANCODE_KP_6, '6', CursorKey::kRight, true, 0x4D},
    {SDL_SCANCODE_KP_1, '1', CursorKey::kEnd, true, 0x4F},
    {SDL_SCANCODE_KP_2, '2', CursorKey::kDown, true, 0x50},
    {SDL_SCANCODE_KP_3, '3', CursorKey::kPageDown, true, 0x51},
    {SDL_SCANCODE_KP_0, '0', CursorKey::kInsert, true, 0x52},
    {SDL_SCANCODE_KP_PERIOD, '.', CursorKey::kDelete, true, 0x53},
};

struct CursorBlockKey {
  SDL_Scancode scancode;
  CursorKey cursor;
};

constexpr CursorBlockKey kCursorBlock[] = {
    {SDL_SCANCODE_UP, CursorKey::kUp},         {SDL_SCANCODE_DOWN, CursorKey::kDown},
    {SDL_SCANCODE_LEFT, CursorKey::kLeft},     {SDL_SCANCODE_RIGHT, CursorKey::kRight},
    {SDL_SCANCODE_HOME, CursorKey::kHome},     {SDL_SCANCODE_END, CursorKey::kEnd},
    {SDL_SCANCODE_PAGEUP, CursorKey::kPageUp}, {SDL_SCANCODE_PAGEDOWN, CursorKey::kPageDown},
    {SDL_SCANCODE_INSERT, CursorKey::kInsert}, {SDL_SCANCODE_DELETE, CursorKey::kDelete},
};

}  // namespace

WindowKey MapWindowKey(const SDL_Keysym& key) {
  const uint16_t mod = key.mod;
  KeyModifiers modifiers;
  modifiers.shift = (mod & KMOD_SHIFT) != 0;
  modifiers.ctrl = (mod & KMOD_CTRL) != 0;
  // Right Alt is AltGr on many layouts, where it types characters.
  modifiers.alt = (mod & KMOD_LALT) != 0 || ((mod & KMOD_RALT) != 0 && (mod & KMOD_MODE) == 0);
  const SDL_Scancode scancode = key.scancode;

  if (scancode == SDL_SCANCODE_F11) return Act(WindowKey::Action::kToggleFullscreen);
  if (scancode == SDL_SCANCODE_F12) return Act(WindowKey::Action::kScreenshot);
  if (scancode == SDL_SCANCODE_PAUSE) {
    return modifiers.ctrl ? Bios(platform::kCtrlBreakKey) : WindowKey{};
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
    return Bios(FunctionKeyWordWith(scancode - SDL_SCANCODE_F1 + 1, modifiers));
  }
  for (const CursorBlockKey& block : kCursorBlock) {
    if (block.scancode == scancode) return Bios(CursorKeyWord(block.cursor, modifiers));
  }
  for (const KeypadKey& pad : kKeypad) {
    if (pad.scancode != scancode) continue;
    // Shift turns Num Lock around for the keypad, as on the PC.
    const bool digits = ((mod & KMOD_NUM) != 0) != modifiers.shift;
    if (digits && !modifiers.alt && !modifiers.ctrl) {
      return Bios(platform::KeyWord(pad.scanCode, static_cast<uint8_t>(pad.digit)));
    }
    if (!pad.hasCursor) return WindowKey{};
    KeyModifiers cursorModifiers = modifiers;
    cursorModifiers.shift = false;
    return Bios(CursorKeyWord(pad.cursor, cursorModifiers));
  }
  switch (scancode) {
    case SDL_SCANCODE_KP_PLUS:
      return Bios(platform::KeyWord(0x4E, '+'));
    case SDL_SCANCODE_KP_MINUS:
      return Bios(platform::KeyWord(0x4A, '-'));
    case SDL_SCANCODE_KP_MULTIPLY:
      return Bios(platform::KeyWord(0x37, '*'));
    case SDL_SCANCODE_KP_DIVIDE:
      return Bios(platform::KeyWord(0x35, '/'));
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      if (modifiers.alt) return WindowKey{};
      return Bios(modifiers.ctrl ? platform::KeyWord(0x1C, 0x0A) : platform::kEnterKey);
    case SDL_SCANCODE_ESCAPE:
      return Bios(platform::kEscKey);
    case SDL_SCANCODE_BACKSPACE:
      if (modifiers.alt) return WindowKey{};
      return Bios(modifiers.ctrl ? platform::KeyWord(0x0E, 0x7F) : platform::kBackspaceKey);
    case SDL_SCANCODE_TAB:
      if (modifiers.alt || modifiers.ctrl) return WindowKey{};
      return Bios(modifiers.shift ? platform::KeyWord(0x0F, 0) : platform::kTabKey);
    default:
      break;
  }

  // The main block, by the character on the key of the user's layout.
  const SDL_Keycode sym = key.sym;
  // Keys without a character (modifiers, media keys) have codes made from
  // their scan codes.
  if (sym <= 0 || (sym & SDLK_SCANCODE_MASK) != 0) return WindowKey{};
  if (sym >= 0x80) {
    return modifiers.alt || modifiers.ctrl ? WindowKey{} : Act(WindowKey::Action::kTypedText);
  }
  const char character = static_cast<char>(sym);
  if (modifiers.alt) return Bios(AltCharacterKeyWord(character));
  if (modifiers.ctrl) {
    if (character == ' ') return Bios(platform::TypedKeyWord(' '));
    return Bios(CtrlCharacterKeyWord(character));
  }
  if (character >= ' ') return Act(WindowKey::Action::kTypedText);
  return WindowKey{};
}

}  // namespace host
