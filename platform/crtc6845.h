// A CRT controller register file as a 6845 (and its EGA/VGA/MCGA
// descendants) presents it at its index and data ports. Only the registers
// the chip lets the processor read answer a read; the others read 00h.
#pragma once

#include <array>
#include <cstdint>

#include "platform/video_ports.h"

namespace platform {

class Crtc6845 {
 public:
  // readable: bit n set when register n can be read back.
  explicit Crtc6845(uint32_t readable);

  void SelectIndex(uint8_t index) { index_ = index & 0x1F; }
  uint8_t index() const { return index_; }
  void WriteData(uint8_t value);
  uint8_t ReadData() const;

  uint8_t reg(int index) const { return registers_[index & 0x1F]; }
  void set(int index, uint8_t value) { registers_[index & 0x1F] = value; }
  uint16_t startAddress() const {
    return static_cast<uint16_t>((reg(kCrtcStartHigh) << 8) | reg(kCrtcStartLow));
  }

  // The readable sets of the chips the cards carry.
  static constexpr uint32_t kMotorola6845 = 0x3C000;  // cursor 14-15, light pen 16-17
  static constexpr uint32_t kEgaCrtc = 0x3F000;       // start 12-13 too
  static constexpr uint32_t kAllRegisters = 0x1FFFFFF;

 private:
  uint32_t readable_;
  uint8_t index_ = 0;
  std::array<uint8_t, 32> registers_{};
};

}  // namespace platform
