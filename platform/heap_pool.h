// the run time's heap, held by the current machine.
#pragma once

namespace platform {

class Machine;

class HeapPool {
 public:
  explicit HeapPool(Machine& machine);

 private:
  Machine& machine_;
};

}  // namespace platform
