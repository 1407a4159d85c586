// What the virtual PC asks of whoever runs it (a key script, a window, a
// terminal, or a unit test): keys, time and the printer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

class Machine;

class MachineHost {
 public:
  virtual ~MachineHost() = default;
  // A blocking key wait found the BIOS key buffer empty. Push at least one
  // key into machine.keyboard(), or stop the machine (StopMachine).
  virtual void WaitForKey(Machine& machine) = 0;
  // A test for a waiting key (INT 16h AH=01h) found the buffer empty; the
  // host may push a key, which the test then sees.
  virtual void KeyTested(Machine& machine) { (void)machine; }
  // The console's delay.
  virtual void Delay(Machine& machine, int milliseconds) {
    (void)machine;
    (void)milliseconds;
  }
  // Bytes sent to the printer device. False is a device write fault.
  virtual bool PrinterWrite(Machine& machine, const uint8_t* data, std::size_t size) {
    (void)machine;
    (void)data;
    (void)size;
    return true;
  }
};

}  // namespace platform
