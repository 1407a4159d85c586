#include "platform/memory.h"

#include "platform/machine.h"
#include "platform/system_bus.h"

namespace platform {

uint8_t PeekByte(uint16_t segment, uint16_t offset) {
  return CurrentMachine().bus().Read(LinearAddress(segment, offset));
}

void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
  CurrentMachine().bus().Write(LinearAddress(segment, offset), value);
}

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
