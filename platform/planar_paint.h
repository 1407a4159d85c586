// Dots of a planar EGA/VGA mode painted in write mode 2, in the steps a
// program takes, made one step of the card where it can.
//
// One byte's dots in two colours, with six accesses:
//
//   Out(3CEh, 8); Out(3CFh, FFh)            the bit mask open
//   PokeByte(segment, offset, background)   every dot the background
//   PeekByte(segment, offset)               the latches loaded with it
//   Out(3CFh, bits)                         the bit mask on the set bits
//   PokeByte(segment, offset, foreground)   their dots the foreground
//
// PaintTwoColourByte makes them one step of the card when it can: one EGA
// or VGA fitted, taking write mode 2 writes its short way (the planes side
// by side, all four written, no function), the address in its window, and
// no port trace kept. It then leaves the planes, the latches, the bit mask
// and the graphics controller's index as the six accesses leave them, and
// counts a picture change only when the byte's dots changed. Otherwise it
// does nothing and returns false, and the program makes the six accesses.
//
// Some dots of a byte in one colour, with three accesses, the graphics
// controller's index already on the bit mask:
//
//   Out(3CFh, mask)                     the bit mask on those dots
//   PeekByte(segment, offset)           the latches loaded with the byte
//   PokeByte(segment, offset, colour)   those dots the colour
//
// PaintMaskedByte takes them as one on the same terms (and the index on
// the bit mask), leaving the planes, the latches and the bit mask as they
// do; otherwise it does nothing and returns false.
#pragma once

#include <cstdint>

#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/system_bus.h"

namespace platform {

inline bool PaintTwoColourByte(uint16_t segment, uint16_t offset, uint8_t bits, uint8_t background,
                               uint8_t foreground) {
  Machine& machine = CurrentMachine();
  if (machine.portTracing()) return false;
  return machine.bus().PaintTwoColourByte(LinearAddress(segment, offset), bits, background,
                                          foreground);
}

inline bool PaintMaskedByte(uint16_t segment, uint16_t offset, uint8_t mask, uint8_t colour) {
  Machine& machine = CurrentMachine();
  if (machine.portTracing()) return false;
  return machine.bus().PaintMaskedByte(LinearAddress(segment, offset), mask, colour);
}

}  // namespace platform
