/*
 * Makes small icons from a screen picture in two steps: one function picks a square of dots, the
 * other shrinks it to the icon's size. The shrinking counts colours twice over, first across the
 * whole square to find the ground, then block by block to find what stands out from it. One
 * counter serves both passes, so the ground has to be read before the counter is cleared for the
 * first block.
 */
#include "host/pictures/icon_drawing.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace host {
namespace {

// Packs a dot as 0xRRGGBB from rows of three bytes a dot with no padding; x and y must lie inside
// the picture.
uint32_t DotColour(const platform::Picture& picture, int x, int y) {
  const uint8_t* dot = &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
  return static_cast<uint32_t>(dot[0]) << 16 | static_cast<uint32_t>(dot[1]) << 8 | dot[2];
}

// Colours with their counts; a screen shows at most 256 at a time, so a
// short list beats a map.
class ColourCount {
 public:
  void Add(uint32_t colour) {
    for (auto& [known, count] : counts_) {
      if (known == colour) {
        ++count;
        return;
      }
    }
    counts_.emplace_back(colour, 1);
  }
  uint32_t Commonest() const {
    uint32_t colour = 0;
    long best = 0;
    for (const auto& [known, count] : counts_) {
      // Strictly greater, so on a tie the colour met first wins; with nothing counted the result
      // stays 0.
      if (count > best) {
        best = count;
        colour = known;
      }
    }
    return colour;
  }
  // False when every colour counted is the ground.
  bool CommonestOtherThan(uint32_t ground, uint32_t* colour) const {
    long best = 0;
    for (const auto& [known, count] : counts_) {
      if (known != ground && count > best) {
        best = count;
        *colour = known;
      }
    }
    return best > 0;
  }
  void Clear() { counts_.clear(); }

 private:
  std::vector<std::pair<uint32_t, long>> counts_;
};

}  // namespace

IconSquare IconSquareAround(const platform::Picture& picture, int centreX, int centreY,
                            int mostSide, int size) {
  const int room = std::min({mostSide, picture.width, picture.height});
  IconSquare square;
  // With room 400 and size 48, 400 / 48 gives 8 dots a pixel and a side of 384. When size exceeds
  // room the side is size itself, which may be larger than the picture.
  square.side = std::max(1, room / size) * size;
  // The inner max keeps the upper bound from falling below 0, as std::clamp needs, when the square
  // is wider than the picture.
  square.left = std::clamp(centreX - square.side / 2, 0, std::max(0, picture.width - square.side));
  square.top = std::clamp(centreY - square.side / 2, 0, std::max(0, picture.height - square.side));
  return square;
}

PngImage DrawIcon(const platform::Picture& picture, const IconSquare& square, int size) {
  PngImage icon;
  icon.width = size;
  icon.height = size;
  icon.channels = 3;
  icon.pixels.resize(static_cast<std::size_t>(size) * size * 3);
  // A square reaching past the picture is cut here, so no dot outside it is read.
  const int right = std::min(square.left + square.side, picture.width);
  const int bottom = std::min(square.top + square.side, picture.height);

  ColourCount counts;
  for (int y = square.top; y < bottom; ++y) {
    for (int x = square.left; x < right; ++x) counts.Add(DotColour(picture, x, y));
  }
  const uint32_t ground = counts.Commonest();

  for (int row = 0; row < size; ++row) {
    for (int column = 0; column < size; ++column) {
      // The block of dots this pixel stands for; at least one dot.
      const int x0 = square.left + column * square.side / size;
      const int y0 = square.top + row * square.side / size;
      const int x1 = std::max(x0 + 1, square.left + (column + 1) * square.side / size);
      const int y1 = std::max(y0 + 1, square.top + (row + 1) * square.side / size);
      counts.Clear();
      for (int y = y0; y < std::min(y1, bottom); ++y) {
        for (int x = x0; x < std::min(x1, right); ++x) counts.Add(DotColour(picture, x, y));
      }
      // Stays the ground when the block is empty or holds no other colour, since the call below
      // then leaves it untouched.
      uint32_t colour = ground;
      counts.CommonestOtherThan(ground, &colour);
      uint8_t* pixel = &icon.pixels[(static_cast<std::size_t>(row) * size + column) * 3];
      pixel[0] = static_cast<uint8_t>(colour >> 16);
      pixel[1] = static_cast<uint8_t>(colour >> 8);
      pixel[2] = static_cast<uint8_t>(colour);
    }
  }
  return icon;
}

}  // namespace host
