// Keys pressed in a web page, as the virtual PC's BIOS gives them. A
// browser's key event names the key twice: `code`, the place of the key on
// the keyboard ("KeyA", "Numpad7", "ArrowUp"), and `key`, what it types on
// the user's layout ("a", "(", "é") or what it is ("Enter", "Shift",
// "Dead"). Typed characters come from `key`, so that the layout holds, and
// go through the same table as text typed in the window; everything else
// (cursor and function keys, Alt and Ctrl with a key) comes from `code`
// and the modifiers, as in the window.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace host {

struct BrowserKeyEvent {
  std::string_view code;  // KeyboardEvent.code
  std::string_view key;   // KeyboardEvent.key
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  // AltGr held (getModifierState("AltGraph")); some systems report it as
  // Ctrl and Alt as well, which then do not count.
  bool altGraph = false;
  // The Windows, Super or Command key: its combinations stay the desktop's.
  bool meta = false;
};

struct BrowserKey {
  enum class Action {
    kNone,              // no key of the PC: the browser may do with it what it does
    kBiosKeys,          // hand `words` to the BIOS, in order
    kToggleFullscreen,  // F11, as in the window
    kScreenshot,        // F12, as in the window
  };
  Action action = Action::kNone;
  std::vector<uint16_t> words;
};

BrowserKey MapBrowserKey(const BrowserKeyEvent& event);

// Bits of the modifier mask that the page hands over with a key.
constexpr int kBrowserShift = 1;
constexpr int kBrowserCtrl = 2;
constexpr int kBrowserAlt = 4;
constexpr int kBrowserAltGraph = 8;
constexpr int kBrowserMeta = 16;

BrowserKeyEvent BrowserKeyEventOf(std::string_view code, std::string_view key, int modifiers);

}  // namespace host
