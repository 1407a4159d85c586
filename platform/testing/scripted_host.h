// A host for unit tests: keys from a queue, delays counted, printer bytes
// collected. A key wait with an empty queue stops the machine with
// StopReason::kKeysExhausted.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "platform/host_interface.h"
#include "platform/key_codes.h"

namespace platform {

class ScriptedHost : public MachineHost {
 public:
  struct Key {
    uint16_t word = 0;
    // The key also becomes visible to the (testsBefore + 1)-th test for a
    // waiting key made while the queue front is this key; -1: only waits.
    int testsBefore = -1;
  };

  ScriptedHost() = default;
  ScriptedHost(std::initializer_list<uint16_t> keys);

  void AddKey(uint16_t word, int testsBefore = -1);
  // Each character as typed (character code, US scan code).
  void AddText(std::string_view text);

  void WaitForKey(Machine& machine) override;
  void KeyTested(Machine& machine) override;
  void Delay(Machine& machine, int milliseconds) override;
  bool PrinterWrite(Machine& machine, const uint8_t* data, std::size_t size) override;

  std::deque<Key>& keys() { return keys_; }
  std::vector<uint8_t>& printed() { return printed_; }
  long long delayedMilliseconds() const { return delayedMilliseconds_; }
  int keyWaits() const { return keyWaits_; }
  // When set, PrinterWrite fails.
  void SetPrinterFails(bool fails) { printerFails_ = fails; }

 private:
  std::deque<Key> keys_;
  int testsSeen_ = 0;
  std::vector<uint8_t> printed_;
  long long delayedMilliseconds_ = 0;
  int keyWaits_ = 0;
  bool printerFails_ = false;
};

}  // namespace platform
