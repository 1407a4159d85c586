// Keys pressed in the window, as the virtual PC's BIOS gives them. A key
// that types a character is taken from the desktop's text input, so that
// the user's keyboard layout holds; everything else (cursor and function
// keys, Alt and Ctrl with a key) comes from the key press itself.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "host/keys/typed_text.h"

namespace host {

struct WindowKey {
  enum class Action {
    kNone,              // no key of the PC
    kBiosKey,           // hand `word` to the BIOS
    kTypedText,         // the character follows as text input
    kToggleFullscreen,  // F11
    kScreenshot,        // F12
  };
  Action action = Action::kNone;
  uint16_t word = 0;
};

WindowKey MapWindowKey(const SDL_Keysym& key);

}  // namespace host
