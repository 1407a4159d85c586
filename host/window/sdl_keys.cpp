/*
 * Turns an SDL key press into what the window does with it: hand over a BIOS word, await text
 * input, act itself, or nothing. MapWindowKey first looks for the scan code in kNamedKeys, so
 * those keys go by their place whatever the layout; the rest go by the layout's character.
 * BiosWordOf decides the word, and where it gives none the press is dropped.
 */
#include "host/window/sdl_keys.h"

#include <optional>

#include "host/keys/bios_keys.h"

namespace host {
namespace {

// Without a word the action stays kNone. That has to be told apart from the word 0, which
// Ctrl-Break really gives.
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

// The keys outside the main block, by their place on the keyboard.
struct NamedKey {
  SDL_Scancode scancode;
  PcKey::Name key;
};

constexpr NamedKey kNamedKeys[] = {
    {SDL_SCANCODE_F1, PcKey::kF1},
    {SDL_SCANCODE_F2, PcKey::kF2},
    {SDL_SCANCODE_F3, PcKey::kF3},
    {SDL_SCANCODE_F4, PcKey::kF4},
    {SDL_SCANCODE_F5, PcKey::kF5},
    {SDL_SCANCODE_F6, PcKey::kF6},
    {SDL_SCANCODE_F7, PcKey::kF7},
    {SDL_SCANCODE_F8, PcKey::kF8},
    {SDL_SCANCODE_F9, PcKey::kF9},
    {SDL_SCANCODE_F10, PcKey::kF10},
    {SDL_SCANCODE_F11, PcKey::kF11},
    {SDL_SCANCODE_F12, PcKey::kF12},
    {SDL_SCANCODE_UP, PcKey::kUp},
    {SDL_SCANCODE_DOWN, PcKey::kDown},
    {SDL_SCANCODE_LEFT, PcKey::kLeft},
    {SDL_SCANCODE_RIGHT, PcKey::kRight},
    {SDL_SCANCODE_HOME, PcKey::kHome},
    {SDL_SCANCODE_END, PcKey::kEnd},
    {SDL_SCANCODE_PAGEUP, PcKey::kPageUp},
    {SDL_SCANCODE_PAGEDOWN, PcKey::kPageDown},
    {SDL_SCANCODE_INSERT, PcKey::kInsert},
    {SDL_SCANCODE_DELETE, PcKey::kDelete},
    {SDL_SCANCODE_KP_0, PcKey::kPad0},
    {SDL_SCANCODE_KP_1, PcKey::kPad1},
    {SDL_SCANCODE_KP_2, PcKey::kPad2},
    {SDL_SCANCODE_KP_3, PcKey::kPad3},
    {SDL_SCANCODE_KP_4, PcKey::kPad4},
    {SDL_SCANCODE_KP_5, PcKey::kPad5},
    {SDL_SCANCODE_KP_6, PcKey::kPad6},
    {SDL_SCANCODE_KP_7, PcKey::kPad7},
    {SDL_SCANCODE_KP_8, PcKey::kPad8},
    {SDL_SCANCODE_KP_9, PcKey::kPad9},
    {SDL_SCANCODE_KP_PERIOD, PcKey::kPadPoint},
    {SDL_SCANCODE_KP_PLUS, PcKey::kPadPlus},
    {SDL_SCANCODE_KP_MINUS, PcKey::kPadMinus},
    {SDL_SCANCODE_KP_MULTIPLY, PcKey::kPadTimes},
    {SDL_SCANCODE_KP_DIVIDE, PcKey::kPadDivide},
    {SDL_SCANCODE_RETURN, PcKey::kEnter},
    {SDL_SCANCODE_KP_ENTER, PcKey::kEnter},
    {SDL_SCANCODE_ESCAPE, PcKey::kEsc},
    {SDL_SCANCODE_BACKSPACE, PcKey::kBackspace},
    {SDL_SCANCODE_TAB, PcKey::kTab},
    {SDL_SCANCODE_PAUSE, PcKey::kPause},
};

PcKey NamedKeyAt(SDL_Scancode scancode) {
  for (const NamedKey& named : kNamedKeys) {
    if (named.scancode == scancode) return PcKey{named.key};
  }
  return PcKey{};
}

}  // namespace

WindowKey MapWindowKey(const SDL_Keysym& key) {
  const uint16_t mod = key.mod;
  KeyModifiers modifiers;
  modifiers.shift = (mod & KMOD_SHIFT) != 0;
  modifiers.ctrl = (mod & KMOD_CTRL) != 0;
  // Right Alt is AltGr on many layouts, where it types characters.
  modifiers.alt = (mod & KMOD_LALT) != 0 || ((mod & KMOD_RALT) != 0 && (mod & KMOD_MODE) == 0);
  const bool numLock = (mod & KMOD_NUM) != 0;

  const PcKey named = NamedKeyAt(key.scancode);
  // F11 and F12 are taken before a BIOS word is sought, so they stay the window's whatever
  // modifiers are held.
  if (named.name == PcKey::kF11) return Act(WindowKey::Action::kToggleFullscreen);
  if (named.name == PcKey::kF12) return Act(WindowKey::Action::kScreenshot);
  // Returning even when there is no word keeps Enter, Esc, Tab and Backspace, whose key codes are
  // control characters, out of the character path below.
  if (named.name != PcKey::kNone) return Bios(BiosWordOf(named, modifiers, numLock));

  // The main block, by the character on the key of the user's layout.
  const SDL_Keycode sym = key.sym;
  // Keys without a character (modifiers, media keys) have codes made from
  // their scan codes.
  if (sym <= 0 || (sym & SDLK_SCANCODE_MASK) != 0) return WindowKey{};
  // Asked before the ASCII test, so that é (0xE9) pressed alone still comes as text, while with
  // left Alt it gives nothing.
  if (TypesCharacter(modifiers)) {
    return sym >= ' ' ? Act(WindowKey::Action::kTypedText) : WindowKey{};
  }
  // A character beyond ASCII is on no key of the US keyboard.
  if (sym >= 0x80) return WindowKey{};
  // sym is 1 to 0x7F here, so the cast loses nothing. Left Alt with the key in the A place that
  // carries q gives Alt-Q, 0x1000.
  return Bios(BiosWordOf(MainBlockKey(static_cast<char>(sym)), modifiers, numLock));
}

}  // namespace host
