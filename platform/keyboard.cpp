/*
 * Runs the BIOS key buffer as a ring whose words and offsets live in the machine's BIOS data area.
 * Push writes at the tail, while Peek and Take read at the head. Only the pending break is kept in
 * the object itself.
 */
#include "platform/keyboard.h"

#include "platform/bios_data.h"
#include "platform/machine.h"

namespace platform {

namespace {

constexpr uint16_t kBufferStart = bda::kKeyboardBuffer;
// One past the last slot: with the buffer at 1Eh this is 3Eh, so Next(3Ch) wraps to 1Eh.
constexpr uint16_t kBufferEnd = kBufferStart + 32;

uint16_t Next(uint16_t offset) {
  offset = static_cast<uint16_t>(offset + 2);
  return offset >= kBufferEnd ? kBufferStart : offset;
}

}  // namespace

// Runs inside the Machine constructor and writes through the bus, so Machine must create bus_
// before keyboard_.
Keyboard::Keyboard(Machine& machine) : machine_(machine) {
  SetBdaWord(machine_, bda::kKeyboardHead, kBufferStart);
  SetBdaWord(machine_, bda::kKeyboardTail, kBufferStart);
  SetBdaWord(machine_, bda::kKeyboardStart, kBufferStart);
  SetBdaWord(machine_, bda::kKeyboardEnd, kBufferEnd);
}

void Keyboard::Push(uint16_t keyWord) {
  // Done before the full test, so a break registers even when its key word is dropped.
  if (keyWord == 0x0000) {
    breakPending_ = true;
    SetBdaByte(machine_, bda::kBreakFlag,
               static_cast<uint8_t>(BdaByte(machine_, bda::kBreakFlag) | 0x80));
  }
  const uint16_t tail = BdaWord(machine_, bda::kKeyboardTail);
  const uint16_t next = Next(tail);
  if (next == BdaWord(machine_, bda::kKeyboardHead)) return;  // full: the ROM beeps and drops it
  SetBdaWord(machine_, tail, keyWord);
  SetBdaWord(machine_, bda::kKeyboardTail, next);
}

bool Keyboard::Empty() const {
  return BdaWord(machine_, bda::kKeyboardHead) == BdaWord(machine_, bda::kKeyboardTail);
}

int Keyboard::Count() const {
  const int head = BdaWord(machine_, bda::kKeyboardHead);
  const int tail = BdaWord(machine_, bda::kKeyboardTail);
  // Adding 32 covers a tail that has wrapped: head 3Ah and tail 20h give (32 - 58 + 32) % 32 = 6
  // bytes, or 3 keys.
  return ((tail - head + 32) % 32) / 2;
}

std::optional<uint16_t> Keyboard::Peek() const {
  if (Empty()) return std::nullopt;
  // The inner read fetches the head offset, the outer one the key stored there.
  return BdaWord(machine_, BdaWord(machine_, bda::kKeyboardHead));
}

std::optional<uint16_t> Keyboard::Take() {
  std::optional<uint16_t> key = Peek();
  if (key) {
    SetBdaWord(machine_, bda::kKeyboardHead, Next(BdaWord(machine_, bda::kKeyboardHead)));
  }
  return key;
}

}  // namespace platform
