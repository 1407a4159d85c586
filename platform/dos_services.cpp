/*
 * Holds the first I/O error until it is taken, forwards printer bytes to the machine's host, and
 * picks the operations that injected faults make fail. WritePrinter and TakeFault only return a
 * code and leave the status alone, so it blocks nothing until passed to Fail.
 */
#include "platform/dos_services.h"

#include <algorithm>

#include "platform/exit.h"
#include "platform/host_interface.h"
#include "platform/machine.h"

namespace platform {

namespace {

// Only `a` is folded to upper case, so `b` must already be upper case.
bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

}  // namespace

bool IsPrinterName(std::string_view name) {
  return SameLetters(name, "PRN") || SameLetters(name, "PRN:");
}

DosServices::DosServices(Machine& machine) : machine_(machine) {}

void DosServices::Fail(int code) {
  if (status_ == 0) status_ = code;
}

int DosServices::TakeStatus() {
  int code = status_;
  status_ = 0;
  return code;
}

int DosServices::WritePrinter(const uint8_t* data, std::size_t size) {
  MachineHost* host = machine_.host();
  if (host != nullptr && !host->PrinterWrite(machine_, data, size)) {
    return run_time_error::kDeviceWriteFault;
  }
  // Reached without a host too, so dropped bytes count; a refused write adds nothing.
  printerBytes_ += static_cast<long long>(size);
  return 0;
}

void DosServices::AddFault(DosOperation operation, int code, int skip, int times,
                           std::string_view name) {
  // A negative `times` would never reach the 0 at which TakeFault erases an entry.
  if (times <= 0 || code == 0) return;
  faults_.push_back(Fault{operation, code, std::max(skip, 0), times, std::string(name)});
}

int DosServices::TakeFault(DosOperation operation, std::string_view name) {
  int code = 0;
  // The loop goes on after a code is found, so overlapping faults all count this operation and the
  // earliest added supplies the code. With skip 1 and times 2, the first match passes, the next
  // two fail, and the entry is then erased.
  for (Fault& fault : faults_) {
    if (fault.operation != operation) continue;
    bool matches = fault.name.empty() ||
                   (IsPrinterName(fault.name) ? IsPrinterName(name) : fault.name == name);
    if (!matches) continue;
    if (fault.skip > 0) {
      --fault.skip;
    } else if (fault.times > 0) {
      --fault.times;
      if (code == 0) code = fault.code;
    }
  }
  std::erase_if(faults_, [](const Fault& fault) { return fault.times == 0; });
  return code;
}

}  // namespace platform
