#include "platform/ports.h"

#include "platform/machine.h"
#include "platform/video.h"

namespace platform {

uint8_t In(uint16_t port) {
  Machine& machine = CurrentMachine();
  const uint8_t value = machine.video().In(port);
  if (machine.portTracing()) machine.portTrace().push_back({false, port, value});
  return value;
}

void Out(uint16_t port, uint8_t value) {
  Machine& machine = CurrentMachine();
  if (machine.portTracing()) machine.portTrace().push_back({true, port, value});
  machine.video().Out(port, value);
}

}  // namespace platform
