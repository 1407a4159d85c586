/*
 * Plays a prepared list of keys to the machine and records its delays and printed bytes. Keys
 * leave the front of the queue either when the program waits for one or, if they carry a test
 * count, after that many key tests.
 */
#include "platform/testing/scripted_host.h"

#include "platform/exit.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace platform {

ScriptedHost::ScriptedHost(std::initializer_list<uint16_t> keys) {
  for (uint16_t key : keys) AddKey(key);
}

void ScriptedHost::AddKey(uint16_t word, int testsBefore) { keys_.push_back({word, testsBefore}); }

void ScriptedHost::AddText(std::string_view text) {
  for (char c : text) {
    // A character with no key of its own comes as from the numeric pad
    // with Alt held: scan code 0.
    const uint16_t word = TypedKeyWord(c);
    if (word != 0) {
      AddKey(word);
    } else if (c != 0) {
      AddKey(KeyWord(0, static_cast<uint8_t>(c)));
    }
  }
}

void ScriptedHost::WaitForKey(Machine& machine) {
  ++keyWaits_;
  // The queue must hold a key for front() below, so an empty script ends the run here.
  if (keys_.empty()) StopMachine(StopReason::kKeysExhausted, 0);
  machine.keyboard().Push(keys_.front().word);
  keys_.pop_front();
  testsSeen_ = 0;
}

void ScriptedHost::KeyTested(Machine& machine) {
  // A negative testsBefore keeps the key back for WaitForKey. With 2, two tests only count and the
  // third pushes it.
  if (keys_.empty() || keys_.front().testsBefore < 0) return;
  if (testsSeen_ < keys_.front().testsBefore) {
    ++testsSeen_;
    return;
  }
  machine.keyboard().Push(keys_.front().word);
  keys_.pop_front();
  testsSeen_ = 0;
}

void ScriptedHost::Delay(Machine& machine, int milliseconds) {
  (void)machine;
  if (milliseconds > 0) delayedMilliseconds_ += milliseconds;
}

bool ScriptedHost::PrinterWrite(Machine& machine, const uint8_t* data, std::size_t size) {
  (void)machine;
  if (printerFails_) return false;
  printed_.insert(printed_.end(), data, data + size);
  return true;
}

}  // namespace platform
