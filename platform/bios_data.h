// Places in the BIOS data area (segment 0040h, kBiosDataSegment of
// memory.h) that the virtual BIOS keeps, by the one set of names that the
// platform and the program use; and, for the platform's own services, access
// to them on a given machine without going through the processor's memory
// path.
#pragma once

#include <cstdint>

namespace platform {

class Machine;

namespace bda {
constexpr uint16_t kEquipment = 0x10;        // word; bits 4-5 initial video mode
constexpr uint16_t kMemorySize = 0x13;       // word, KiB
constexpr uint16_t kShiftFlags = 0x17;       // byte
constexpr uint16_t kKeyboardHead = 0x1A;     // word, offset in segment 0040h
constexpr uint16_t kKeyboardTail = 0x1C;     // word
constexpr uint16_t kKeyboardBuffer = 0x1E;   // sixteen words
constexpr uint16_t kVideoMode = 0x49;        // byte
constexpr uint16_t kColumns = 0x4A;          // word
constexpr uint16_t kPageSize = 0x4C;         // word, bytes
constexpr uint16_t kPageStart = 0x4E;        // word, offset in video memory
constexpr uint16_t kCursorPositions = 0x50;  // eight words, row in the high byte
constexpr uint16_t kCursorShape = 0x60;      // word, start line in the high byte
constexpr uint16_t kActivePage = 0x62;       // byte
constexpr uint16_t kCrtcPort = 0x63;         // word
constexpr uint16_t kModeControl = 0x65;      // byte
constexpr uint16_t kPalette = 0x66;          // byte
constexpr uint16_t kBreakFlag = 0x71;        // byte, bit 7
constexpr uint16_t kKeyboardStart = 0x80;    // word
constexpr uint16_t kKeyboardEnd = 0x82;      // word
constexpr uint16_t kRowsMinusOne = 0x84;     // byte (EGA/VGA/MCGA)
constexpr uint16_t kCharacterHeight = 0x85;  // word (EGA/VGA/MCGA)
constexpr uint16_t kEgaInfo = 0x87;          // byte
constexpr uint16_t kEgaSwitches = 0x88;      // byte
}  // namespace bda

uint8_t BdaByte(const Machine& machine, uint16_t offset);
uint16_t BdaWord(const Machine& machine, uint16_t offset);
void SetBdaByte(Machine& machine, uint16_t offset, uint8_t value);
void SetBdaWord(Machine& machine, uint16_t offset, uint16_t value);

}  // namespace platform
