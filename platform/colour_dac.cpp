/*
 * Holds 256 colours and gives access to them through an index port and a data port. Reading and
 * writing keep separate indexes and component counters, so neither disturbs the other's place.
 */
#include "platform/colour_dac.h"

#include "platform/video_ports.h"

namespace platform {

uint8_t ColourDac::In(uint16_t port) {
  switch (port) {
    case kDacPelMask:
      return pelMask_;
    case kDacReadIndex:
      return reading_ ? 0x03 : 0x00;
    case kDacWriteIndex:
      return writeIndex_;
    case kDacData: {
      const uint8_t value = table_[readIndex_][readComponent_];
      if (++readComponent_ == 3) {
        readComponent_ = 0;
        // The index is eight bits wide, so after entry 255 it goes on at 0.
        ++readIndex_;
      }
      return value;
    }
    default:
      return 0xFF;
  }
}

void ColourDac::Out(uint16_t port, uint8_t value) {
  switch (port) {
    case kDacPelMask:
      pelMask_ = value;
      break;
    case kDacReadIndex:
      readIndex_ = value;
      readComponent_ = 0;
      reading_ = true;
      break;
    case kDacWriteIndex:
      writeIndex_ = value;
      writeComponent_ = 0;
      reading_ = false;
      break;
    case kDacData:
      table_[writeIndex_][writeComponent_] = value & 0x3F;
      if (++writeComponent_ == 3) {
        writeComponent_ = 0;
        ++writeIndex_;
      }
      break;
    default:
      break;
  }
}

// Stores the components as given, without the six-bit cut of the data port; index 256 wraps to 0.
void ColourDac::SetEntry(int index, uint8_t red, uint8_t green, uint8_t blue) {
  table_[index & 0xFF][0] = red;
  table_[index & 0xFF][1] = green;
  table_[index & 0xFF][2] = blue;
}

}  // namespace platform
