#include "platform/ports.h"

#include "platform/machine.h"
#include "platform/system_bus.h"

namespace platform {

namespace {

// Out of line, so that an untraced access (every one but in a --trace-ports
// run) needs no stack frame.
[[gnu::noinline]] uint8_t TracedIn(Machine& machine, uint16_t port) {
  const uint8_t value = machine.bus().In(port);
  machine.portTrace().push_back({false, port, value});
  return value;
}

}  // namespace

void ports_internal::TracedOut(Machine& machine, uint16_t port, uint8_t value) {
  machine.portTrace().push_back({true, port, value});
  machine.bus().Out(port, value);
}

uint8_t In(uint16_t port) {
  Machine& machine = CurrentMachine();
  if (machine.portTracing()) return TracedIn(machine, port);
  return machine.bus().In(port);
}

}  // namespace platform
