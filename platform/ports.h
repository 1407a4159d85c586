// The I/O port bus of the current machine. A port that no fitted card
// decodes reads FFh and ignores writes. With port tracing on, every access
// made through these two functions is logged in order (the BIOS's own
// accesses inside its services are not).
#pragma once

#include <cstdint>

namespace platform {

uint8_t In(uint16_t port);
void Out(uint16_t port, uint8_t value);

}  // namespace platform

// Out is inline: the program's drawing writes the graphics controller all
// the time, and the system bus takes an EGA or VGA's ports without a call.
#include "platform/machine.h"
#include "platform/system_bus.h"

namespace platform {

namespace ports_internal {
// Out of line, so that an untraced write needs no stack frame.
[[gnu::noinline]] void TracedOut(Machine& machine, uint16_t port, uint8_t value);
}  // namespace ports_internal

inline void Out(uint16_t port, uint8_t value) {
  Machine& machine = CurrentMachine();
  if (machine.portTracing()) return ports_internal::TracedOut(machine, port, value);
  machine.bus().Out(port, value);
}

}  // namespace platform
