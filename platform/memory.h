// The 1 MiB real-mode address space of the current machine.
//
// 0040:0000 is the BIOS data area; A000h, B000h and B800h are video windows
// routed to the adapter that decodes them (reads of an undecoded window give
// FFh, writes are dropped); F000:FA6E holds the ROM BIOS 8x8 font of codes
// 0 to 127. Accesses through these functions are the processor's own: a read
// of EGA/VGA memory loads the latches.
#pragma once

#include <cstdint>

namespace platform {

uint8_t PeekByte(uint16_t segment, uint16_t offset);
void PokeByte(uint16_t segment, uint16_t offset, uint8_t value);
// Little-endian words, as two byte accesses (offset, then offset + 1).
uint16_t PeekWord(uint16_t segment, uint16_t offset);
void PokeWord(uint16_t segment, uint16_t offset, uint16_t value);

// Real-mode address arithmetic: segment * 16 + offset, wrapped to 20 bits.
constexpr uint32_t LinearAddress(uint16_t segment, uint16_t offset) {
  return ((static_cast<uint32_t>(segment) << 4) + offset) & 0xFFFFFu;
}

// Well-known places.
constexpr uint16_t kBiosDataSegment = 0x0040;
constexpr uint16_t kRomFontSegment = 0xF000;
constexpr uint16_t kRomFontOffset = 0xFA6E;

}  // namespace platform

// Inline: the program's drawing is made of these accesses, and the system
// bus takes the common ones (an EGA or VGA's window) without a call.
#include "platform/machine.h"
#include "platform/system_bus.h"

namespace platform {

inline uint8_t PeekByte(uint16_t segment, uint16_t offset) {
  return CurrentMachine().bus().Read(LinearAddress(segment, offset));
}

inline void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
  CurrentMachine().bus().Write(LinearAddress(segment, offset), value);
}

}  // namespace platform
