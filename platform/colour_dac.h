// The colour look-up table of the VGA and the MCGA and its ports: 3C6h pel
// mask, 3C7h read index (and, read, the access state), 3C8h write index,
// 3C9h data (red, green, blue in turn, six bits each).
#pragma once

#include <cstdint>

namespace platform {

class ColourDac {
 public:
  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);

  void SetEntry(int index, uint8_t red, uint8_t green, uint8_t blue);
  // The entry that a pixel value shows, through the pel mask.
  const uint8_t* Shown(int index) const { return table_[index & pelMask_ & 0xFF]; }
  void ResetMask() { pelMask_ = 0xFF; }

 private:
  uint8_t table_[256][3] = {};
  uint8_t writeIndex_ = 0;
  uint8_t readIndex_ = 0;
  int writeComponent_ = 0;
  int readComponent_ = 0;
  bool reading_ = false;
  uint8_t pelMask_ = 0xFF;
};

}  // namespace platform
