/*
 * Builds BIOS key words from characters, from letters or digits with Alt or Ctrl, and from
 * function key numbers. One table of key caps supplies the scan codes for typed characters and for
 * the letters of the Alt and Ctrl forms. Input without a key word gives 0, which is also the value
 * of kCtrlBreakKey, so a caller must tell the two apart before pushing the result.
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

// All 26 letters must stay in this table: the Alt and Ctrl functions use the lookup's result
// without a null check.
constexpr KeyCap kKeyCaps[] = {
    {scan::k1, '1', '!'},          {scan::k2, '2', '@'},           {scan::k3, '3', '#'},
    {scan::k4, '4', '$'},          {scan::k5, '5', '%'},           {scan::k6, '6', '^'},
    {scan::k7, '7', '&'},          {scan::k8, '8', '*'},           {scan::k9, '9', '('},
    {scan::k0, '0', ')'},          {scan::kMinus, '-', '_'},       {scan::kEquals, '=', '+'},
    {scan::kQ, 'q', 'Q'},          {scan::kW, 'w', 'W'},           {scan::kE, 'e', 'E'},
    {scan::kR, 'r', 'R'},          {scan::kT, 't', 'T'},           {scan::kY, 'y', 'Y'},
    {scan::kU, 'u', 'U'},          {scan::kI, 'i', 'I'},           {scan::kO, 'o', 'O'},
    {scan::kP, 'p', 'P'},          {scan::kLeftBracket, '[', '{'}, {scan::kRightBracket, ']', '}'},
    {scan::kA, 'a', 'A'},          {scan::kS, 's', 'S'},           {scan::kD, 'd', 'D'},
    {scan::kF, 'f', 'F'},          {scan::kG, 'g', 'G'},           {scan::kH, 'h', 'H'},
    {scan::kJ, 'j', 'J'},          {scan::kK, 'k', 'K'},           {scan::kL, 'l', 'L'},
    {scan::kSemicolon, ';', ':'},  {scan::kQuote, '\'', '"'},      {scan::kBackquote, '`', '~'},
    {scan::kBackslash, '\\', '|'}, {scan::kZ, 'z', 'Z'},           {scan::kX, 'x', 'X'},
    {scan::kC, 'c', 'C'},          {scan::kV, 'v', 'V'},           {scan::kB, 'b', 'B'},
    {scan::kN, 'n', 'N'},          {scan::kM, 'm', 'M'},           {scan::kComma, ',', '<'},
    {scan::kPeriod, '.', '>'},     {scan::kSlash, '/', '?'},       {scan::kSpace, ' ', ' '},
};

const KeyCap* FindKeyCap(char c) {
  // Either character of a key finds it, so 'a' and 'A' share a scan code; the caller keeps the
  // character itself for the low byte.
  for (const KeyCap& cap : kKeyCaps) {
    if (cap.plain == c || cap.shifted == c) return &cap;
  }
  return nullptr;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

uint16_t TypedKeyWord(char c) {
  // These keys have control characters, which the table of printable ones does not hold.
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
  // Digits with Alt have a run of codes of their own: '3' gives 78h + 2 = 7Ah, so the word is
  // 7A00h. Zero comes after 9 and is handled separately.
  if (c >= '1' && c <= '9') return KeyWord(static_cast<uint8_t>(scan::kAlt1 + (c - '1')), 0);
  if (c == '0') return KeyWord(scan::kAlt0, 0);
  if (c < 'a' || c > 'z') return 0;
  return KeyWord(FindKeyCap(c)->scanCode, 0);
}

uint16_t CtrlKeyWord(char letter) {
  const char c = Lower(letter);
  if (c < 'a' || c > 'z') return 0;
  // The letter's place in the alphabet is its control character: 'c' gives 3, so the word is
  // 2E03h.
  return KeyWord(FindKeyCap(c)->scanCode, static_cast<uint8_t>(c - 'a' + 1));
}

uint16_t FunctionKeyWord(int number) {
  if (number < 1 || number > 10) return 0;
  // F10 gives 3Bh + 9 = 44h; the range check keeps other numbers out of the codes that follow.
  return KeyWord(static_cast<uint8_t>(scan::kF1 + number - 1), 0);
}

}  // namespace platform
