/*
 * Builds BIOS key words for typed characters and for Alt, Ctrl and function keys. The printable,
 * letter and Ctrl lookups all go through one table of key caps, which supplies the scan code in
 * the high byte. Input that has no key gives 0, which is also kCtrlBreakKey, so a caller must test
 * for it before passing the word to Keyboard::Push.
 */
#include "platform/key_codes.h"

namespace platform {

namespace {

// The US keyboard's main block: unshifted and shifted characters of each
// key with its scan code.
struct KeyCap {
  uint8_t scanCode;
  char plain;
  char shifted;
};

constexpr KeyCap kKeyCaps[] = {
    {0x02, '1', '!'}, {0x03, '2', '@'},  {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'}, {0x08, '7', '&'},  {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x0C, '-', '_'}, {0x0D, '=', '+'},  {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'},
    {0x13, 'r', 'R'}, {0x14, 't', 'T'},  {0x15, 'y', 'Y'}, {0x16, 'u', 'U'}, {0x17, 'i', 'I'},
    {0x18, 'o', 'O'}, {0x19, 'p', 'P'},  {0x1A, '[', '{'}, {0x1B, ']', '}'}, {0x1E, 'a', 'A'},
    {0x1F, 's', 'S'}, {0x20, 'd', 'D'},  {0x21, 'f', 'F'}, {0x22, 'g', 'G'}, {0x23, 'h', 'H'},
    {0x24, 'j', 'J'}, {0x25, 'k', 'K'},  {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x28, '\'', '"'},
    {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'},
    {0x2F, 'v', 'V'}, {0x30, 'b', 'B'},  {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'},
    {0x34, '.', '>'}, {0x35, '/', '?'},  {0x39, ' ', ' '},
};

// Matches the exact character, so either case of a letter finds the same cap. Null means no key
// carries it.
const KeyCap* FindKeyCap(char c) {
  for (const KeyCap& cap : kKeyCaps) {
    if (cap.plain == c || cap.shifted == c) return &cap;
  }
  return nullptr;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// The four control keys are handled first because the table holds printable characters only.
uint16_t TypedKeyWord(char c) {
  switch (c) {
    case '\r':
      return kEnterKey;
    case '\t':
      return kTabKey;
    case '\b':
      return kBackspaceKey;
    case 0x1B:
      return kEscKey;
    default:
      break;
  }
  const KeyCap* cap = FindKeyCap(c);
  return cap != nullptr ? KeyWord(cap->scanCode, static_cast<uint8_t>(c)) : 0;
}

uint16_t AltKeyWord(char letterOrDigit) {
  const char c = Lower(letterOrDigit);
  // The digit row has its own scan codes under Alt: '1' gives 78h, '9' gives 78h + 8 = 80h, and
  // '0' follows with 81h.
  if (c >= '1' && c <= '9') return KeyWord(static_cast<uint8_t>(0x78 + (c - '1')), 0);
  if (c == '0') return KeyWord(0x81, 0);
  if (c < 'a' || c > 'z') return 0;
  // The table must keep all of a to z, because the search result is used here and in CtrlKeyWord
  // without a null test.
  return KeyWord(FindKeyCap(c)->scanCode, 0);
}

uint16_t CtrlKeyWord(char letter) {
  const char c = Lower(letter);
  if (c < 'a' || c > 'z') return 0;
  // 'c' is 2 past 'a', so it gives character 03h with scan code 2Eh: 2E03h, the value of
  // kCtrlCKey.
  return KeyWord(FindKeyCap(c)->scanCode, static_cast<uint8_t>(c - 'a' + 1));
}

uint16_t FunctionKeyWord(int number) {
  if (number < 1 || number > 10) return 0;
  // F1 is 3Ah + 1 = 3Bh and F10 is 44h.
  return KeyWord(static_cast<uint8_t>(0x3A + number), 0);
}

}  // namespace platform
