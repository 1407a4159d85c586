// BIOS key words of a US keyboard: character code in the low byte, scan
// code in the high byte.
#pragma once

#include <cstdint>

namespace platform {

// Key words, scan code in the high byte.
constexpr uint16_t KeyWord(uint8_t scanCode, uint8_t character) {
  return static_cast<uint16_t>((scanCode << 8) | character);
}
// The US-keyboard key word of a printable character (0 when it has none).
uint16_t TypedKeyWord(char c);
// Alt with a letter or digit: 00h and the key's scan code.
uint16_t AltKeyWord(char letterOrDigit);

constexpr uint16_t kEnterKey = 0x1C0D;
constexpr uint16_t kEscKey = 0x011B;
constexpr uint16_t kBackspaceKey = 0x0E08;
constexpr uint16_t kTabKey = 0x0F09;
constexpr uint16_t kCtrlBreakKey = 0x0000;
constexpr uint16_t kCtrlCKey = 0x2E03;
constexpr uint16_t kLeftKey = 0x4B00;
constexpr uint16_t kRightKey = 0x4D00;
constexpr uint16_t kUpKey = 0x4800;
constexpr uint16_t kDownKey = 0x5000;
constexpr uint16_t kHomeKey = 0x4700;
constexpr uint16_t kEndKey = 0x4F00;
constexpr uint16_t kDelKey = 0x5300;
constexpr uint16_t kF1Key = 0x3B00;

// Ctrl with a letter: the control character and the letter's scan code.
uint16_t CtrlKeyWord(char letter);
// F1 to F10.
uint16_t FunctionKeyWord(int number);

}  // namespace platform
