// the console library's state, held by the current machine.
#pragma once

namespace platform {

class Machine;

class ConsoleDevice {
 public:
  explicit ConsoleDevice(Machine& machine);

 private:
  Machine& machine_;
};

}  // namespace platform
