/*
 * Decodes one sixel image into RGB dots. It finds the image's start and end first, then walks the
 * bytes between: colour commands choose or define a register, and data bytes paint columns six
 * dots high with the current one, at x in the current band. The image grows as painting reaches
 * past it, and may be cut to the declared height at the end. On failure only *error is written.
 */
#include "tests/sixel_reader.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kurvo_tests {
namespace {

// No digits give 0 and leave *at where it was; "12;" gives 12 with *at on the semicolon.
int Number(std::string_view bytes, std::size_t* at) {
  int value = 0;
  while (*at < bytes.size() && bytes[*at] >= '0' && bytes[*at] <= '9') {
    value = value * 10 + (bytes[(*at)++] - '0');
  }
  return value;
}

uint8_t Level(int percent) {
  return static_cast<uint8_t>(std::lround(std::clamp(percent, 0, 100) * 255 / 100.0));
}

}  // namespace

bool ReadSixel(std::string_view bytes, std::size_t from, RgbImage* image, std::size_t* end,
               std::string* error) {
  std::size_t at = bytes.find("\x1bP", from);
  if (at == std::string_view::npos) {
    *error = "no sixel image";
    return false;
  }
  at = bytes.find('q', at);
  const std::size_t stop = bytes.find("\x1b\\", at);
  if (at == std::string_view::npos || stop == std::string_view::npos) {
    *error = "a sixel image without its end";
    return false;
  }
  ++at;
  std::array<std::array<uint8_t, 3>, 256> registers{};
  int current = 0;
  int x = 0, band = 0;
  int rasterWidth = 0, rasterHeight = 0;
  image->width = image->height = 0;
  image->rgb.clear();
  auto grow = [&](int width, int height) {
    if (width <= image->width && height <= image->height) return;
    RgbImage larger;
    larger.width = std::max(width, image->width);
    larger.height = std::max(height, image->height);
    // The row length changes with the width, so the old rows are copied one by one; zeros make the
    // new dots black.
    larger.rgb.assign(static_cast<std::size_t>(larger.width) * larger.height * 3, 0);
    for (int y = 0; y < image->height; ++y) {
      std::copy_n(&image->rgb[static_cast<std::size_t>(y) * image->width * 3], image->width * 3,
                  &larger.rgb[static_cast<std::size_t>(y) * larger.width * 3]);
    }
    *image = std::move(larger);
  };
  // Bit 0 is the top dot: 'B' is 66 - 63 = 3, so it sets the upper two. Clear bits leave earlier
  // colours alone, so several passes over a band, each begun by '$', can build it up.
  auto put = [&](int sixel, int count) {
    grow(x + count, band * 6 + 6);
    for (int bit = 0; bit < 6; ++bit) {
      if ((sixel & (1 << bit)) == 0) continue;
      for (int k = 0; k < count; ++k) {
        uint8_t* dot =
            &image->rgb[(static_cast<std::size_t>(band * 6 + bit) * image->width + x + k) * 3];
        std::copy(registers[current].begin(), registers[current].end(), dot);
      }
    }
    x += count;
  };
  while (at < stop) {
    const char c = bytes[at];
    if (c == '"') {  // raster attributes: aspect, then the size
      ++at;
      Number(bytes, &at);
      ++at;
      Number(bytes, &at);
      if (at < stop && bytes[at] == ';') {
        ++at;
        rasterWidth = Number(bytes, &at);
        ++at;
        rasterHeight = Number(bytes, &at);
      }
      grow(rasterWidth, rasterHeight);
    } else if (c == '#') {
      ++at;
      current = std::min(Number(bytes, &at), 255);
      if (at < stop && bytes[at] == ';') {
        ++at;
        const int space = Number(bytes, &at);
        int values[3] = {};
        for (int& value : values) {
          ++at;
          value = Number(bytes, &at);
        }
        // Space 2 is RGB; a definition in another space only selects the register.
        if (space == 2) registers[current] = {Level(values[0]), Level(values[1]), Level(values[2])};
      }
    } else if (c == '!') {
      ++at;
      const int count = Number(bytes, &at);
      if (at < stop && bytes[at] >= '?' && bytes[at] <= '~') put(bytes[at++] - '?', count);
    } else if (c >= '?' && c <= '~') {
      put(c - '?', 1);
      ++at;
    } else if (c == '$') {
      x = 0;
      ++at;
    } else if (c == '-') {
      x = 0;
      ++band;
      ++at;
    } else {
      ++at;
    }
  }
  // The raster attributes give the size; the last band may reach below it.
  if (rasterHeight > 0 && rasterHeight < image->height && rasterWidth == image->width) {
    // A height of 25 takes five bands, 30 rows, and is cut to 25. Resizing drops whole rows from
    // the end, which works only because the widths agree.
    image->height = rasterHeight;
    image->rgb.resize(static_cast<std::size_t>(rasterWidth) * rasterHeight * 3);
  }
  *end = stop + 2;
  return true;
}

}  // namespace kurvo_tests
