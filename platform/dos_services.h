// files, the printer device and the last-I/O-result status, held by the current machine.
#pragma once

namespace platform {

class Machine;

class DosServices {
 public:
  explicit DosServices(Machine& machine);

 private:
  Machine& machine_;
};

}  // namespace platform
