// Where the bytes of a pixel row lie in the two interleaved graphics
// layouts: the CGA's mode 6 (80 bytes a row, even rows in the first 8 KiB
// bank, odd rows in the second) and Hercules graphics (90 bytes a row, rows
// spread over four 8 KiB banks by y mod 4). byteColumn counts the row's
// bytes from the left, eight pixels each. The offsets are 16-bit, as the
// processor's address registers are.
#pragma once

#include <cstdint>

namespace kurvo {

inline uint16_t CgaByteOffset(int byteColumn, int y) {
  return static_cast<uint16_t>((y / 2) * 80 + (y % 2) * 0x2000 + byteColumn);
}

inline uint16_t HerculesByteOffset(int byteColumn, int y) {
  return static_cast<uint16_t>((y / 4) * 90 + (y % 4) * 0x2000 + byteColumn);
}

}  // namespace kurvo
