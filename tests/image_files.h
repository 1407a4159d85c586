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
bool ReadPngRgbFromMemory(const std::string& bytes, RgbImage* image, std::string* error);

// The pHYs chunk of a PNG file as libpng reads it: pixels per unit across
// and down, and the unit (0 none, 1 the metre). False when it has none.
bool ReadPngPixelSize(const std::string& path, uint32_t* perUnitX, uint32_t* perUnitY, int* unit);

// An animated PNG decoded frame by frame: each frame's image data is
// handed to libpng as a PNG of its own, and the frames are laid on the
// canvas as their fcTL chunks say. Each entry is the whole canvas as it
// shows while that frame is up, and for how long.
struct AnimationFrame {
  RgbImage canvas;
  int delayMilliseconds = 0;
};
struct Animation {
  int plays = 0;  // acTL: 0 for ever
  std::vector<AnimationFrame> frames;
};
bool ReadApng(const std::string& bytes, Animation* animation, std::string* error);
// A ZPixmap dump of a true-colour screen, as xwd writes it.
bool ParseXwd(const std::string& bytes, RgbImage* image, std::string* error);

}  // namespace kurvo_tests
