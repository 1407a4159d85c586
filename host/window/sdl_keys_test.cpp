/*
 * Checks both ways a key reaches the virtual PC. The first test runs a table of made-up key
 * presses through MapWindowKey and compares the action and, for BIOS keys, the word. The second
 * gives UTF-8 text to TypedTextKeyWords, the path taken by presses that the first test expects as
 * kTypedText. Neither opens a window or starts SDL, since the presses are plain structs.
 */
#include "host/window/sdl_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace host {
namespace {

using Action = WindowKey::Action;

// The scan code and the key code are given apart, so that a case can put a letter where another
// layout has it.
SDL_Keysym Key(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod = KMOD_NONE) {
  SDL_Keysym key{};
  key.scancode = scancode;
  key.sym = sym;
  key.mod = mod;
  return key;
}

// A key press gives its BIOS key word, or leaves a typed character to the
// desktop's text input.
TEST(SdlKeysTest, KeyPressesGiveBiosWords) {
  struct Case {
    const char* name;
    SDL_Keysym key;
    Action action;
    uint16_t word;
  };
  // A word holds the scan code in its high byte and the character in its low one: Ctrl-C is
  // 0x2E03, key 0x2E with character 3, and Alt-F is 0x2100, key 0x21 without a character. Keypad 4
  // shows what Num Lock changes: 0x4B34 with it, where 0x34 is the digit, and 0x4B00 without, the
  // same word as Left. Shift undoes Num Lock, so keypad 7 with both gives 0x4700.
  const Case cases[] = {
      {"a letter comes as text", Key(SDL_SCANCODE_A, SDLK_a), Action::kTypedText, 0},
      {"Shift-( comes as text", Key(SDL_SCANCODE_9, SDLK_9, KMOD_LSHIFT), Action::kTypedText, 0},
      {"Alt-F", Key(SDL_SCANCODE_F, SDLK_f, KMOD_LALT), Action::kBiosKey, 0x2100},
      {"Alt-Shift-Q is Alt-Q", Key(SDL_SCANCODE_Q, SDLK_q, KMOD_LALT | KMOD_LSHIFT),
       Action::kBiosKey, 0x1000},
      {"right Alt is Alt", Key(SDL_SCANCODE_P, SDLK_p, KMOD_RALT), Action::kBiosKey, 0x1900},
      {"AltGr types", Key(SDL_SCANCODE_Q, SDLK_q, KMOD_RALT | KMOD_MODE), Action::kTypedText, 0},
      {"Alt-1 and Alt-0", Key(SDL_SCANCODE_1, SDLK_1, KMOD_LALT), Action::kBiosKey, 0x7800},
      {"Alt-0", Key(SDL_SCANCODE_0, SDLK_0, KMOD_LALT), Action::kBiosKey, 0x8100},
      {"Alt-=", Key(SDL_SCANCODE_EQUALS, SDLK_EQUALS, KMOD_LALT), Action::kBiosKey, 0x8300},
      {"Alt with a layout's own letter", Key(SDL_SCANCODE_A, SDLK_q, KMOD_LALT), Action::kBiosKey,
       0x1000},
      {"Ctrl-C", Key(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL), Action::kBiosKey, 0x2E03},
      {"Ctrl-[", Key(SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, KMOD_RCTRL), Action::kBiosKey,
       0x1A1B},
      {"Ctrl-Break", Key(SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL), Action::kBiosKey, 0x0000},
      {"Pause alone", Key(SDL_SCANCODE_PAUSE, SDLK_PAUSE), Action::kNone, 0},
      {"Enter", Key(SDL_SCANCODE_RETURN, SDLK_RETURN), Action::kBiosKey, 0x1C0D},
      {"keypad Enter", Key(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER), Action::kBiosKey, 0x1C0D},
      {"Ctrl-Enter", Key(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL), Action::kBiosKey, 0x1C0A},
      {"Alt-Enter is no classic key", Key(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT),
       Action::kNone, 0},
      {"Esc", Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), Action::kBiosKey, 0x011B},
      {"Backspace", Key(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE), Action::kBiosKey, 0x0E08},
      {"Tab and Shift-Tab", Key(SDL_SCANCODE_TAB, SDLK_TAB), Action::kBiosKey, 0x0F09},
      {"Shift-Tab", Key(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT), Action::kBiosKey, 0x0F00},
      {"Left", Key(SDL_SCANCODE_LEFT, SDLK_LEFT), Action::kBiosKey, 0x4B00},
      {"Ctrl-Right", Key(SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_LCTRL), Action::kBiosKey, 0x7400},
      {"Ctrl-Up is enhanced only", Key(SDL_SCANCODE_UP, SDLK_UP, KMOD_LCTRL), Action::kNone, 0},
      {"Shift-Del", Key(SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_LSHIFT), Action::kBiosKey, 0x5300},
      {"PgDn", Key(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN), Action::kBiosKey, 0x5100},
      {"keypad 4 with Num Lock", Key(SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_NUM), Action::kBiosKey,
       0x4B34},
      {"keypad 4 without", Key(SDL_SCANCODE_KP_4, SDLK_KP_4), Action::kBiosKey, 0x4B00},
      {"Shift turns Num Lock around", Key(SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM | KMOD_LSHIFT),
       Action::kBiosKey, 0x4700},
      {"keypad 5 without Num Lock", Key(SDL_SCANCODE_KP_5, SDLK_KP_5), Action::kNone, 0},
      {"keypad minus", Key(SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS), Action::kBiosKey, 0x4A2D},
      {"F1", Key(SDL_SCANCODE_F1, SDLK_F1), Action::kBiosKey, 0x3B00},
      {"F10", Key(SDL_SCANCODE_F10, SDLK_F10), Action::kBiosKey, 0x4400},
      {"Shift-F2", Key(SDL_SCANCODE_F2, SDLK_F2, KMOD_LSHIFT), Action::kBiosKey, 0x5500},
      {"Ctrl-F3", Key(SDL_SCANCODE_F3, SDLK_F3, KMOD_LCTRL), Action::kBiosKey, 0x6000},
      {"Alt-F4", Key(SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT), Action::kBiosKey, 0x6B00},
      {"F11 is the window's", Key(SDL_SCANCODE_F11, SDLK_F11), Action::kToggleFullscreen, 0},
      {"F12 is the window's", Key(SDL_SCANCODE_F12, SDLK_F12), Action::kScreenshot, 0},
      {"a lone modifier", Key(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT), Action::kNone, 0},
  };
  for (const Case& c : cases) {
    WindowKey key = MapWindowKey(c.key);
    EXPECT_EQ(key.action, c.action) << c.name;
    // The word counts only with kBiosKey. Ctrl-Break expects 0x0000, which is also the word's
    // default, so there it is the action check that tells a real key from none.
    if (c.action == Action::kBiosKey) {
      EXPECT_EQ(key.word, c.word) << c.name << std::hex << ": got " << key.word;
    }
  }
}

// The same two bytes are expected here, the scan code being that of the US key that types the
// character: S is 0x1F53 and i is 0x1769, while ( is 0x0A28, from the 9 key. In the mixed string é
// becomes 0x0082, the euro sign gives no word, and the ! after it still comes through as 0x0221.
TEST(SdlKeysTest, TypedTextGivesEachCharacterWithItsScanCode) {
  EXPECT_EQ(TypedTextKeyWords("Sin(x)"),
            (std::vector<uint16_t>{0x1F53, 0x1769, 0x316E, 0x0A28, 0x2D78, 0x0B29}));
  EXPECT_EQ(TypedTextKeyWords(" "), (std::vector<uint16_t>{0x3920}));
  // Letters of the PC's character set come without a scan code, those it
  // lacks not at all.
  EXPECT_EQ(TypedTextKeyWords("\xc3\xa9\xe2\x82\xac!"), (std::vector<uint16_t>{0x0082, 0x0221}));
  // The first two of the euro sign's three bytes: a sequence cut short at the end of the text
  // gives no word.
  EXPECT_TRUE(TypedTextKeyWords("\xe2\x82").empty());
}

}  // namespace
}  // namespace host
