// BIOS key words of a US keyboard: character code in the low byte, scan
// code in the high byte.
#pragma once

#include <cstdint>

namespace platform {

// Scan codes, the high byte of a key word: the number of the key on the
// PC's keyboard, or for some keys with Shift, Ctrl or Alt the number the
// BIOS gives instead. The shift and lock keys give no key word and have no
// name here.
namespace scan {

// The main block, row by row.
constexpr uint8_t kEsc = 0x01;
constexpr uint8_t k1 = 0x02;
constexpr uint8_t k2 = 0x03;
constexpr uint8_t k3 = 0x04;
constexpr uint8_t k4 = 0x05;
constexpr uint8_t k5 = 0x06;
constexpr uint8_t k6 = 0x07;
constexpr uint8_t k7 = 0x08;
constexpr uint8_t k8 = 0x09;
constexpr uint8_t k9 = 0x0A;
constexpr uint8_t k0 = 0x0B;
constexpr uint8_t kMinus = 0x0C;
constexpr uint8_t kEquals = 0x0D;
constexpr uint8_t kBackspace = 0x0E;
constexpr uint8_t kTab = 0x0F;
constexpr uint8_t kQ = 0x10;
constexpr uint8_t kW = 0x11;
constexpr uint8_t kE = 0x12;
constexpr uint8_t kR = 0x13;
constexpr uint8_t kT = 0x14;
constexpr uint8_t kY = 0x15;
constexpr uint8_t kU = 0x16;
constexpr uint8_t kI = 0x17;
constexpr uint8_t kO = 0x18;
constexpr uint8_t kP = 0x19;
constexpr uint8_t kLeftBracket = 0x1A;
constexpr uint8_t kRightBracket = 0x1B;
constexpr uint8_t kEnter = 0x1C;
constexpr uint8_t kA = 0x1E;
constexpr uint8_t kS = 0x1F;
constexpr uint8_t kD = 0x20;
constexpr uint8_t kF = 0x21;
constexpr uint8_t kG = 0x22;
constexpr uint8_t kH = 0x23;
constexpr uint8_t kJ = 0x24;
constexpr uint8_t kK = 0x25;
constexpr uint8_t kL = 0x26;
constexpr uint8_t kSemicolon = 0x27;
constexpr uint8_t kQuote = 0x28;
constexpr uint8_t kBackquote = 0x29;
constexpr uint8_t kBackslash = 0x2B;
constexpr uint8_t kZ = 0x2C;
constexpr uint8_t kX = 0x2D;
constexpr uint8_t kC = 0x2E;
constexpr uint8_t kV = 0x2F;
constexpr uint8_t kB = 0x30;
constexpr uint8_t kN = 0x31;
constexpr uint8_t kM = 0x32;
constexpr uint8_t kComma = 0x33;
constexpr uint8_t kPeriod = 0x34;
constexpr uint8_t kSlash = 0x35;
constexpr uint8_t kSpace = 0x39;

// F1 to F10 follow each other from here.
constexpr uint8_t kF1 = 0x3B;

// The keypad. Its digits are the cursor keys and share their codes; the
// enhanced keyboard's cursor block and its keypad / give the codes of the
// keys they copy, since the classic services do not tell them apart.
constexpr uint8_t kPadTimes = 0x37;  // PrtSc on the classic keyboard
constexpr uint8_t kHome = 0x47;      // 7
constexpr uint8_t kUp = 0x48;        // 8
constexpr uint8_t kPageUp = 0x49;    // 9
constexpr uint8_t kPadMinus = 0x4A;
constexpr uint8_t kLeft = 0x4B;  // 4
constexpr uint8_t kPad5 = 0x4C;
constexpr uint8_t kRight = 0x4D;  // 6
constexpr uint8_t kPadPlus = 0x4E;
constexpr uint8_t kEnd = 0x4F;       // 1
constexpr uint8_t kDown = 0x50;      // 2
constexpr uint8_t kPageDown = 0x51;  // 3
constexpr uint8_t kInsert = 0x52;    // 0
constexpr uint8_t kDelete = 0x53;    // .
constexpr uint8_t kPadDivide = kSlash;

// What the BIOS gives instead with a modifier. The function keys' runs
// go from F1 to F10, Alt's digits from 1 to 9, then 0.
constexpr uint8_t kShiftF1 = 0x54;
constexpr uint8_t kCtrlF1 = 0x5E;
constexpr uint8_t kAltF1 = 0x68;
constexpr uint8_t kCtrlLeft = 0x73;
constexpr uint8_t kCtrlRight = 0x74;
constexpr uint8_t kCtrlEnd = 0x75;
constexpr uint8_t kCtrlPageDown = 0x76;
constexpr uint8_t kCtrlHome = 0x77;
constexpr uint8_t kAlt1 = 0x78;
constexpr uint8_t kAlt0 = 0x81;
constexpr uint8_t kAltMinus = 0x82;
constexpr uint8_t kAltEquals = 0x83;
constexpr uint8_t kCtrlPageUp = 0x84;

}  // namespace scan

// Key words, scan code in the high byte.
constexpr uint16_t KeyWord(uint8_t scanCode, uint8_t character) {
  return static_cast<uint16_t>((scanCode << 8) | character);
}
// The US-keyboard key word of a printable character (0 when it has none).
uint16_t TypedKeyWord(char c);
// Alt with a letter or digit: 00h and the key's scan code.
uint16_t AltKeyWord(char letterOrDigit);

constexpr uint16_t kEnterKey = KeyWord(scan::kEnter, '\r');
constexpr uint16_t kEscKey = KeyWord(scan::kEsc, 0x1B);
constexpr uint16_t kBackspaceKey = KeyWord(scan::kBackspace, '\b');
constexpr uint16_t kTabKey = KeyWord(scan::kTab, '\t');
constexpr uint16_t kCtrlBreakKey = 0x0000;
constexpr uint16_t kCtrlCKey = KeyWord(scan::kC, 0x03);
constexpr uint16_t kLeftKey = KeyWord(scan::kLeft, 0);
constexpr uint16_t kRightKey = KeyWord(scan::kRight, 0);
constexpr uint16_t kUpKey = KeyWord(scan::kUp, 0);
constexpr uint16_t kDownKey = KeyWord(scan::kDown, 0);
constexpr uint16_t kHomeKey = KeyWord(scan::kHome, 0);
constexpr uint16_t kEndKey = KeyWord(scan::kEnd, 0);
constexpr uint16_t kDelKey = KeyWord(scan::kDelete, 0);
constexpr uint16_t kF1Key = KeyWord(scan::kF1, 0);

// Ctrl with a letter: the control character and the letter's scan code.
uint16_t CtrlKeyWord(char letter);
// F1 to F10.
uint16_t FunctionKeyWord(int number);

}  // namespace platform
