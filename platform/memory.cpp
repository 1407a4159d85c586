/*
 * Makes words from two byte accesses; at offset FFFFh the cut to 16 bits takes the high byte from
 * offset 0 of the same segment.
 */
#include "platform/memory.h"

namespace platform {

uint16_t PeekWord(uint16_t segment, uint16_t offset) {
  const uint8_t low = PeekByte(segment, offset);
  const uint8_t high = PeekByte(segment, static_cast<uint16_t>(offset + 1));
  return static_cast<uint16_t>(low | (high << 8));
}

void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  PokeByte(segment, offset, static_cast<uint8_t>(value));
  PokeByte(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

}  // namespace platform
