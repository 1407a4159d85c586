// What DOS keeps for the whole program: the last-I/O-result status, the
// printer device's byte count, and the fault plan that tests inject. Held by
// the current machine; the file classes of dos.h work through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace platform {

class Machine;

// True for the names DOS takes as the printer device: "PRN" or "PRN:" in any
// case.
bool IsPrinterName(std::string_view name);

class DosServices {
 public:
  explicit DosServices(Machine& machine);

  // The last-I/O-result status. An operation may run only while it is 0;
  // Fail keeps the first error until TakeStatus reads and clears it.
  int status() const { return status_; }
  bool Blocked() const { return status_ != 0; }
  void Fail(int code);
  int TakeStatus();

  // Sends bytes to the host's printer sink; returns 0 or the device write
  // fault. Without a host the bytes are dropped and the write succeeds.
  int WritePrinter(const uint8_t* data, std::size_t size);
  // Bytes the printer device took in this run.
  long long printerBytes() const { return printerBytes_; }

  void AddFault(DosOperation operation, int code, int skip, int times, std::string_view name);
  void ClearFaults() { faults_.clear(); }
  // Counts one `operation` on the file `name` against the fault plan and
  // returns the error it is to fail with, or 0. Each injected fault counts
  // the matching operations on its own.
  int TakeFault(DosOperation operation, std::string_view name);

 private:
  struct Fault {
    DosOperation operation;
    int code;
    int skip;
    int times;
    std::string name;
  };

  Machine& machine_;
  int status_ = 0;
  long long printerBytes_ = 0;
  std::vector<Fault> faults_;
};

}  // namespace platform
