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
