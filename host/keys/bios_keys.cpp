#include "host/keys/bios_keys.h"

#include "platform/key_codes.h"

namespace host {
namespace {

struct CursorCodes {
  CursorKey key;
  uint8_t plain;
  uint8_t ctrl;  // 0: none
};

constexpr CursorCodes kCursorCodes[] = {
    {CursorKey::kUp, 0x48, 0},        {CursorKey::kDown, 0x50, 0},
    {CursorKey::kLeft, 0x4B, 0x73},   {CursorKey::kRight, 0x4D, 0x74},
    {CursorKey::kHome, 0x47, 0x77},   {CursorKey::kEnd, 0x4F, 0x75},
    {CursorKey::kPageUp, 0x49, 0x84}, {CursorKey::kPageDown, 0x51, 0x76},
    {CursorKey::kInsert, 0x52, 0},    {CursorKey::kDelete, 0x53, 0},
};

}  // namespace

std::optional<uint16_t> CursorKeyWord(CursorKey key, KeyModifiers modifiers) {
  for (const CursorCodes& codes : kCursorCodes) {
    if (codes.key != key) continue;
    // The ROM looks at Alt before Ctrl; Alt with a cursor key types a
    // character code on the keypad instead, which is not a key of its own.
    if (modifiers.alt) return std::nullopt;
    if (modifiers.ctrl) {
      if (codes.ctrl == 0) return std::nullopt;
      return platform::KeyWord(codes.ctrl, 0);
    }
    return platform::KeyWord(codes.plain, 0);
  }
  return std::nullopt;
}

std::optional<uint16_t> FunctionKeyWordWith(int number, KeyModifiers modifiers) {
  if (number < 1 || number > 10) return std::nullopt;
  int scanCode = 0x3A + number;
  if (modifiers.alt) {
    scanCode = 0x67 + number;
  } else if (modifiers.ctrl) {
    scanCode = 0x5D + number;
  } else if (modifiers.shift) {
    scanCode = 0x53 + number;
  }
  return platform::KeyWord(static_cast<uint8_t>(scanCode), 0);
}

std::optional<uint16_t> AltCharacterKeyWord(char key) {
  if (key == '-') return platform::KeyWord(0x82, 0);
  if (key == '=') return platform::KeyWord(0x83, 0);
  uint16_t word = platform::AltKeyWord(key);
  if (word == 0) return std::nullopt;
  return word;
}

std::optional<uint16_t> CtrlCharacterKeyWord(char key) {
  switch (key) {
    case '2':
      return platform::KeyWord(0x03, 0x00);
    case '6':
      return platform::KeyWord(0x07, 0x1E);
    case '-':
      return platform::KeyWord(0x0C, 0x1F);
    case '[':
      return platform::KeyWord(0x1A, 0x1B);
    case '\\':
      return platform::KeyWord(0x2B, 0x1C);
    case ']':
      return platform::KeyWord(0x1B, 0x1D);
    default:
      break;
  }
  uint16_t word = platform::CtrlKeyWord(key);
  if (word == 0) return std::nullopt;
  return word;
}

}  // namespace host
