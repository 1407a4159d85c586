#include "platform/crtc6845.h"

namespace platform {

Crtc6845::Crtc6845(uint32_t readable) : readable_(readable) {}

void Crtc6845::WriteData(uint8_t value) {
  // The light-pen latches (16, 17) are loaded by the pen, not the processor.
  if (readable_ != kAllRegisters && (index_ == kCrtcLightPenHigh || index_ == kCrtcLightPenLow)) {
    return;
  }
  registers_[index_] = value;
}

uint8_t Crtc6845::ReadData() const { return (readable_ >> index_) & 1 ? registers_[index_] : 0x00; }

}  // namespace platform
