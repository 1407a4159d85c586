// Pictures that the interactive tests look at: kurvo's own PNG files and
// X window dumps (xwd) of the virtual X server's screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kurvo_tests {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // rows top first

  uint32_t At(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return (p[0] << 16) | (p[1] << 8) | p[2];
  }
};

bool ReadPngRgb(const std::string& path, RgbImage* image, std::string* error);
// A ZPixmap dump of a true-colour screen, as xwd writes it.
bool ParseXwd(const std::string& bytes, RgbImage* image, std::string* error);

}  // namespace kurvo_tests
