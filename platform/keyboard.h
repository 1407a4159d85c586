// The BIOS keyboard buffer, kept in the BIOS data area as the ROM keeps it:
// sixteen words at 0040:001E with head and tail offsets at 0040:001A and
// 0040:001C (one slot always free, so fifteen keys fit).
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

class Machine;

class Keyboard {
 public:
  explicit Keyboard(Machine& machine);

  // A key stroke: the BIOS key word, scan code in the high byte. Ctrl-Break
  // is 0000h and also raises the break flag. A full buffer drops the key.
  void Push(uint16_t keyWord);
  bool Empty() const;
  int Count() const;
  // The oldest key, taken out / left in.
  std::optional<uint16_t> Take();
  std::optional<uint16_t> Peek() const;

  // Ctrl-Break was pressed and the console has not acted on it yet.
  bool breakPending() const { return breakPending_; }
  void ClearBreak() { breakPending_ = false; }

 private:
  Machine& machine_;
  bool breakPending_ = false;
};

}  // namespace platform
