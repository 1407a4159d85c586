// Writing PNG files through libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct PngImage {
  int width = 0;
  int height = 0;
  int channels = 3;             // 3: RGB, 1: grey
  std::vector<uint8_t> pixels;  // width * height * channels, rows top first
  int dotsPerInch = 0;          // 0: no physical size recorded
};

// Writes the image to path. On failure returns false with the reason.
bool WritePng(const std::string& path, const PngImage& image, std::string* error);

}  // namespace host
