// INT 16h, the BIOS keyboard services.
#include "platform/bios.h"
#include "platform/bios_data.h"
#include "platform/exit.h"
#include "platform/host_interface.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace platform {

namespace {

uint16_t WaitForKey(Machine& machine) {
  Keyboard& keyboard = machine.keyboard();
  // The loop asks the host again until the buffer holds a key, so a host may return without having
  // pushed one. With no host nothing can fill the buffer, and the next line relies on StopMachine
  // not coming back.
  while (keyboard.Empty()) {
    if (machine.host() == nullptr) StopMachine(StopReason::kKeysExhausted, 0);
    machine.host()->WaitForKey(machine);
  }
  return *keyboard.Take();
}

bool TestForKey(Machine& machine, uint16_t* key) {
  Keyboard& keyboard = machine.keyboard();
  // The host hears of a test only while the buffer is empty; a key it pushes now is found by the
  // Peek below.
  if (keyboard.Empty() && machine.host() != nullptr) machine.host()->KeyTested(machine);
  std::optional<uint16_t> waiting = keyboard.Peek();
  if (waiting) *key = *waiting;
  return waiting.has_value();
}

}  // namespace

void KeyboardInterrupt(Registers& regs) {
  Machine& machine = CurrentMachine();
  switch (regs.ah()) {
    case 0x00:
    case 0x10:
      regs.ax = WaitForKey(machine);
      break;
    case 0x01:
    case 0x11: {
      uint16_t key = 0;
      regs.zeroFlag = !TestForKey(machine, &key);
      if (!regs.zeroFlag) regs.ax = key;
      break;
    }
    case 0x02:
    case 0x12:
      regs.set_al(BdaByte(machine, bda::kShiftFlags));
      break;
    default:
      break;
  }
}

}  // namespace platform
