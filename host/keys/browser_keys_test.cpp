/*
 * Checks the page's key mapping in three ways: against a table of fixed BIOS words, against the
 * two other routes for typed text, and against the window's own mapping of command keys. Each
 * event passes through Map, so the unpacking of the modifier mask is tested along with the
 * mapping. In the fixed words the high byte is the scan code and the low byte the character, as in
 * 0x1E61 for a. The tests share no state, so a new key goes into whichever table suits its
 * expectation.
 */
#include "host/keys/browser_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/cli/key_script.h"
#include "host/window/sdl_keys.h"

namespace host {
namespace {

using Action = BrowserKey::Action;

// Bits of one mask, joined with |: kAltGraph | kCtrl | kAlt is 8 + 2 + 4 = 14.
constexpr int kShift = kBrowserShift;
constexpr int kCtrl = kBrowserCtrl;
constexpr int kAlt = kBrowserAlt;
constexpr int kAltGraph = kBrowserAltGraph;

// The strings need to last for this call only, since the result holds its words in a vector of its
// own.
BrowserKey Map(std::string_view code, std::string_view key, int modifiers = 0) {
  return MapBrowserKey(BrowserKeyEventOf(code, key, modifiers));
}

// Flattens a key script to one word per step. A script that fails to parse marks the test as
// failed but does not end it, so the caller still compares whatever steps there are.
std::vector<uint16_t> ScriptWords(std::string_view script) {
  KeyScript parsed;
  ScriptError error;
  EXPECT_TRUE(ParseKeyScript(script, &parsed, &error)) << DescribeScriptError(error);
  std::vector<uint16_t> words;
  for (const ScriptStep& step : parsed.steps) words.push_back(step.keyWord);
  return words;
}

TEST(BrowserKeysTest, KeyEventsGiveBiosKeys) {
  struct Case {
    const char* name;
    const char* code;
    const char* key;
    int modifiers;
    Action action;
    // Empty for every action but kBiosKeys. Ctrl-Break's {0x0000} is one key whose word is zero,
    // which is not the same as no key.
    std::vector<uint16_t> words;
  };
  // Typed characters follow the layout: AZERTY's A key has the code KeyQ and still gives 0x1E61,
  // the word of a US A key, while é, which a US keyboard lacks, gives scan code 0 with character
  // 82h. With Alt the character byte is 0, and the letter typed goes before the place: q on KeyA
  // gives Q's 0x1000. A Mac's Option-F types a character that names no Alt key, so there KeyF
  // decides and gives 0x2100.
  const Case cases[] = {
      {"a letter", "KeyA", "a", 0, Action::kBiosKeys, {0x1E61}},
      {"a capital", "KeyA", "A", kShift, Action::kBiosKeys, {0x1E41}},
      {"Shift-9 types (", "Digit9", "(", kShift, Action::kBiosKeys, {0x0A28}},
      {"the layout's character: AZERTY's A key", "KeyQ", "a", 0, Action::kBiosKeys, {0x1E61}},
      {"a letter of the PC's character set", "Quote", "\xc3\xa9", 0, Action::kBiosKeys, {0x0082}},
      {"a character the PC lacks", "KeyE", "\xe2\x82\xac", kAltGraph, Action::kNone, {}},
      {"AltGr types, though reported as Ctrl and Alt too",
       "KeyQ",
       "@",
       kAltGraph | kCtrl | kAlt,
       Action::kBiosKeys,
       {0x0340}},
      {"Space", "Space", " ", 0, Action::kBiosKeys, {0x3920}},
      {"Alt-F", "KeyF", "f", kAlt, Action::kBiosKeys, {0x2100}},
      {"Alt-Shift-Q is Alt-Q", "KeyQ", "Q", kAlt | kShift, Action::kBiosKeys, {0x1000}},
      {"Alt with a layout's own letter", "KeyA", "q", kAlt, Action::kBiosKeys, {0x1000}},
      {"Alt with a Mac's Option character", "KeyF", "\xc6\x92", kAlt, Action::kBiosKeys, {0x2100}},
      {"Alt-1", "Digit1", "1", kAlt, Action::kBiosKeys, {0x7800}},
      {"Alt-Shift-1 is Alt-1", "Digit1", "!", kAlt | kShift, Action::kBiosKeys, {0x7800}},
      {"Alt-=", "Equal", "=", kAlt, Action::kBiosKeys, {0x8300}},
      {"Alt-; is no key", "Semicolon", ";", kAlt, Action::kNone, {}},
      {"Ctrl-C", "KeyC", "c", kCtrl, Action::kBiosKeys, {0x2E03}},
      {"Ctrl-W, which the browser keeps", "KeyW", "w", kCtrl, Action::kBiosKeys, {0x1117}},
      {"Ctrl-[", "BracketLeft", "[", kCtrl, Action::kBiosKeys, {0x1A1B}},
      {"Ctrl-Space", "Space", " ", kCtrl, Action::kBiosKeys, {0x3920}},
      {"Ctrl-Break", "Pause", "Cancel", kCtrl, Action::kBiosKeys, {0x0000}},
      {"Ctrl-Break named only by its key", "", "Cancel", kCtrl, Action::kBiosKeys, {0x0000}},
      {"Pause alone", "Pause", "Pause", 0, Action::kNone, {}},
      {"Enter", "Enter", "Enter", 0, Action::kBiosKeys, {0x1C0D}},
      {"keypad Enter", "NumpadEnter", "Enter", 0, Action::kBiosKeys, {0x1C0D}},
      {"Ctrl-Enter", "Enter", "Enter", kCtrl, Action::kBiosKeys, {0x1C0A}},
      {"Alt-Enter is no classic key", "Enter", "Enter", kAlt, Action::kNone, {}},
      {"Esc", "Escape", "Escape", 0, Action::kBiosKeys, {0x011B}},
      {"Backspace", "Backspace", "Backspace", 0, Action::kBiosKeys, {0x0E08}},
      {"Ctrl-Backspace", "Backspace", "Backspace", kCtrl, Action::kBiosKeys, {0x0E7F}},
      {"Tab", "Tab", "Tab", 0, Action::kBiosKeys, {0x0F09}},
      {"Shift-Tab", "Tab", "Tab", kShift, Action::kBiosKeys, {0x0F00}},
      {"Left", "ArrowLeft", "ArrowLeft", 0, Action::kBiosKeys, {0x4B00}},
      {"Ctrl-Right", "ArrowRight", "ArrowRight", kCtrl, Action::kBiosKeys, {0x7400}},
      {"Ctrl-Up is enhanced only", "ArrowUp", "ArrowUp", kCtrl, Action::kNone, {}},
      {"Shift-Del", "Delete", "Delete", kShift, Action::kBiosKeys, {0x5300}},
      {"PgDn", "PageDown", "PageDown", 0, Action::kBiosKeys, {0x5100}},
      {"keypad 4 with Num Lock", "Numpad4", "4", 0, Action::kBiosKeys, {0x4B34}},
      {"keypad 4 without", "Numpad4", "ArrowLeft", 0, Action::kBiosKeys, {0x4B00}},
      {"Shift turns Num Lock around", "Numpad7", "Home", kShift, Action::kBiosKeys, {0x4700}},
      {"keypad 5 without Num Lock", "Numpad5", "Clear", 0, Action::kNone, {}},
      {"keypad point", "NumpadDecimal", ",", 0, Action::kBiosKeys, {0x532E}},
      {"keypad minus", "NumpadSubtract", "-", 0, Action::kBiosKeys, {0x4A2D}},
      {"F1", "F1", "F1", 0, Action::kBiosKeys, {0x3B00}},
      {"F10", "F10", "F10", 0, Action::kBiosKeys, {0x4400}},
      {"Shift-F2", "F2", "F2", kShift, Action::kBiosKeys, {0x5500}},
      {"Ctrl-F3", "F3", "F3", kCtrl, Action::kBiosKeys, {0x6000}},
      {"Alt-F4", "F4", "F4", kAlt, Action::kBiosKeys, {0x6B00}},
      {"F13 is no key", "F13", "F13", 0, Action::kNone, {}},
      {"F11 as in the window", "F11", "F11", 0, Action::kToggleFullscreen, {}},
      {"F12 as in the window", "F12", "F12", 0, Action::kScreenshot, {}},
      {"a lone modifier", "ShiftLeft", "Shift", kShift, Action::kNone, {}},
      {"a dead key", "BracketLeft", "Dead", 0, Action::kNone, {}},
      {"the desktop's Meta combinations", "KeyC", "c", kBrowserMeta, Action::kNone, {}},
  };
  // EXPECT lets the remaining cases run after a failure, and the name tells which one failed. The
  // words are compared for kNone too, so that stray ones show up.
  for (const Case& c : cases) {
    const BrowserKey key = Map(c.code, c.key, c.modifiers);
    EXPECT_EQ(key.action, c.action) << c.name;
    EXPECT_EQ(key.words, c.words) << c.name;
  }
}

// A person typing the same text in the page, in the window or in a key
// script hands the program the same keys.
TEST(BrowserKeysTest, TypedTextAsInTheWindow) {
  // The key string serves twice: as the event's key and as the piece of text it adds.
  struct Typed {
    const char* code;
    const char* key;
    int modifiers;
  };
  // Read across the rows, this spells "(x/2) + Sin(x)^.", 16 characters with shifted and plain
  // keys mixed.
  const Typed formula[] = {
      {"Digit9", "(", kShift}, {"KeyX", "x", 0},        {"Slash", "/", 0},
      {"Digit2", "2", 0},      {"Digit0", ")", kShift}, {"Space", " ", 0},
      {"Equal", "+", kShift},  {"Space", " ", 0},       {"KeyS", "S", kShift},
      {"KeyI", "i", 0},        {"KeyN", "n", 0},        {"Digit9", "(", kShift},
      {"KeyX", "x", 0},        {"Digit0", ")", kShift}, {"Digit6", "^", kShift},
      {"Period", ".", 0},
  };
  std::vector<uint16_t> page;
  std::string text;
  for (const Typed& typed : formula) {
    const BrowserKey key = Map(typed.code, typed.key, typed.modifiers);
    // Ends the test at once: a key that gives no words would shift all later ones and make the
    // comparisons below meaningless.
    ASSERT_EQ(key.action, Action::kBiosKeys) << typed.key;
    page.insert(page.end(), key.words.begin(), key.words.end());
    text += typed.key;
  }
  EXPECT_EQ(page, TypedTextKeyWords(text.c_str()));
  // The added quotation marks belong to the script's syntax and are not typed, so 16 words are
  // expected here as well.
  EXPECT_EQ(page, ScriptWords("\"" + text + "\""));
}

// Keys that type nothing give what the window gives for the same key.
TEST(BrowserKeysTest, CommandKeysMatchTheWindow) {
  // One key press described twice, the first three fields for the browser and the last three for
  // SDL. Both halves must name the same key and modifiers, or the comparison says nothing.
  struct Pair {
    const char* code;
    const char* key;
    int modifiers;
    SDL_Scancode scancode;
    SDL_Keycode sym;
    uint16_t mod;
  };
  // Num Lock has no bit in the page's mask. The browser shows it through the key, "9" or "PageUp"
  // for Numpad9, where SDL sets KMOD_NUM.
  const Pair pairs[] = {
      {"KeyF", "f", kAlt, SDL_SCANCODE_F, SDLK_f, KMOD_LALT},
      {"KeyP", "p", kAlt, SDL_SCANCODE_P, SDLK_p, KMOD_LALT},
      {"KeyQ", "q", kAlt, SDL_SCANCODE_Q, SDLK_q, KMOD_LALT},
      {"Digit0", "0", kAlt, SDL_SCANCODE_0, SDLK_0, KMOD_LALT},
      {"Minus", "-", kAlt, SDL_SCANCODE_MINUS, SDLK_MINUS, KMOD_LALT},
      {"KeyZ", "z", kCtrl, SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL},
      {"Digit6", "6", kCtrl, SDL_SCANCODE_6, SDLK_6, KMOD_LCTRL},
      {"Backslash", "\\", kCtrl, SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, KMOD_LCTRL},
      {"Enter", "Enter", 0, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE},
      {"Escape", "Escape", 0, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE},
      {"Home", "Home", kCtrl, SDL_SCANCODE_HOME, SDLK_HOME, KMOD_LCTRL},
      {"End", "End", 0, SDL_SCANCODE_END, SDLK_END, KMOD_NONE},
      {"Insert", "Insert", 0, SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_NONE},
      {"PageUp", "PageUp", kCtrl, SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_LCTRL},
      {"ArrowDown", "ArrowDown", kAlt, SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_LALT},
      {"F5", "F5", kShift, SDL_SCANCODE_F5, SDLK_F5, KMOD_LSHIFT},
      {"F9", "F9", kAlt, SDL_SCANCODE_F9, SDLK_F9, KMOD_LALT},
      {"Numpad9", "9", 0, SDL_SCANCODE_KP_9, SDLK_KP_9, KMOD_NUM},
      {"Numpad9", "PageUp", kCtrl, SDL_SCANCODE_KP_9, SDLK_KP_9, KMOD_LCTRL},
      {"Numpad0", "Insert", 0, SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_NONE},
      {"NumpadMultiply", "*", 0, SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, KMOD_NONE},
      {"NumpadDivide", "/", 0, SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, KMOD_NONE},
      {"NumpadAdd", "+", 0, SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, KMOD_NONE},
  };
  for (const Pair& pair : pairs) {
    SDL_Keysym sdl{};
    sdl.scancode = pair.scancode;
    sdl.sym = pair.sym;
    sdl.mod = pair.mod;
    const WindowKey window = MapWindowKey(sdl);
    const BrowserKey page = Map(pair.code, pair.key, pair.modifiers);
    // The window's answer is the expected value, so no words are written out here. F11 and F12 do
    // not fit this table: any window action other than a BIOS key requires kNone of the page,
    // which gives those two actions of their own.
    if (window.action == WindowKey::Action::kBiosKey) {
      // The window gives a single word and the page a list, so this also checks that the page
      // gives exactly one.
      EXPECT_EQ(page.words, std::vector<uint16_t>{window.word}) << pair.code;
    } else {
      EXPECT_EQ(page.action, Action::kNone) << pair.code;
    }
  }
}

}  // namespace
}  // namespace host
