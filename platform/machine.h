// The virtual PC: one machine is current at a time, and every platform
// service (memory, ports, BIOS, console, DOS, heap) works on it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/machine_config.h"

namespace platform {

class MachineHost;
class SystemBus;          // system_bus.h: memory map, port bus and the fitted cards
class Keyboard;           // keyboard.h: the BIOS key buffer
class TextConsoleDevice;  // text_console_device.h: the console library's state
class DosServices;        // dos_services.h: files, the printer device, I/O status
class HeapPool;           // heap_pool.h: the run time's heap

struct PortAccess {
  bool isOut = false;
  uint16_t port = 0;
  uint8_t value = 0;
};

class Machine {
 public:
  explicit Machine(const MachineConfig& config);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const MachineConfig& config() const { return config_; }

  // Not owned. Without a host, a key wait stops the machine with
  // StopReason::kKeysExhausted.
  void SetHost(MachineHost* host) { host_ = host; }
  MachineHost* host() const { return host_; }

  SystemBus& bus() { return *bus_; }
  const SystemBus& bus() const { return *bus_; }
  Keyboard& keyboard() { return *keyboard_; }
  TextConsoleDevice& textConsole() { return *textConsole_; }
  DosServices& dos() { return *dos_; }
  HeapPool& heap() { return *heap_; }

  // The program's own port accesses (In/Out of ports.h), in order.
  void SetPortTracing(bool on) { portTracing_ = on; }
  bool portTracing() const { return portTracing_; }
  std::vector<PortAccess>& portTrace() { return portTrace_; }
  const std::vector<PortAccess>& portTrace() const { return portTrace_; }

 private:
  MachineConfig config_;
  MachineHost* host_ = nullptr;
  std::unique_ptr<SystemBus> bus_;
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<TextConsoleDevice> textConsole_;
  std::unique_ptr<DosServices> dos_;
  std::unique_ptr<HeapPool> heap_;
  bool portTracing_ = false;
  std::vector<PortAccess> portTrace_;
};

namespace machine_internal {
// The machine InstallMachine made (it owns it), null before the first.
extern Machine* current;
[[noreturn]] void ReportNoMachine();
}  // namespace machine_internal

// The current machine. Installing one replaces (and destroys) the previous.
// Inline: every memory and port access of the program starts here.
inline Machine& CurrentMachine() {
  if (machine_internal::current == nullptr) [[unlikely]]
    machine_internal::ReportNoMachine();
  return *machine_internal::current;
}
bool HasCurrentMachine();
Machine& InstallMachine(const MachineConfig& config);

}  // namespace platform
