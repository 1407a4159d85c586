#include "host/terminal/terminal_sixel.h"

#include <sixel.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace host {
namespace {

int WriteToString(char* data, int size, void* to) {
  static_cast<std::string*>(to)->append(data, static_cast<std::size_t>(size));
  return size;
}

// The dots that pixel k of `to` stands for along an axis of `from` dots:
// enlarged, the one dot whose middle is nearest (as --aspect repeats rows);
// shrunk, every dot of its share.
void Span(int k, int from, int to, int* first, int* end) {
  if (to >= from) {
    *first = static_cast<int>((2 * int64_t{k} + 1) * from / (2 * int64_t{to}));
    *end = *first + 1;
    return;
  }
  *first = static_cast<int>(int64_t{k} * from / to);
  *end = std::max(*first + 1, static_cast<int>(int64_t{k + 1} * from / to));
}

// The commonest colour other than the ground in a patch of dots, or the
// ground. Patches are a few dots, with one or two colours in them.
uint8_t PatchColour(const platform::IndexedPicture& picture, uint8_t ground, int x0, int x1, int y0,
                    int y1) {
  constexpr int kKept = 8;
  uint8_t colours[kKept];
  int counts[kKept];
  int kept = 0;
  uint8_t best = ground;
  int bestCount = 0;
  for (int y = y0; y < y1; ++y) {
    const uint8_t* dots = &picture.dots[static_cast<std::size_t>(y) * picture.width];
    for (int x = x0; x < x1; ++x) {
      if (dots[x] == ground) continue;
      int k = 0;
      while (k < kept && colours[k] != dots[x]) ++k;
      if (k == kept) {
        if (kept == kKept) continue;  // a ninth colour in one patch: not counted
        colours[kept] = dots[x];
        counts[kept++] = 0;
      }
      if (++counts[k] > bestCount) {
        bestCount = counts[k];
        best = colours[k];
      }
    }
  }
  return best;
}

// The picture's dots at width x height.
std::vector<uint8_t> Scale(const platform::IndexedPicture& picture, int width, int height) {
  std::array<int, 256> counts{};
  for (uint8_t dot : picture.dots) ++counts[dot];
  const auto ground =
      static_cast<uint8_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
  std::vector<uint8_t> out(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    int y0, y1;
    Span(y, picture.height, height, &y0, &y1);
    for (int x = 0; x < width; ++x) {
      int x0, x1;
      Span(x, picture.width, width, &x0, &x1);
      uint8_t colour = picture.dots[static_cast<std::size_t>(y0) * picture.width + x0];
      if (x1 - x0 > 1 || y1 - y0 > 1) colour = PatchColour(picture, ground, x0, x1, y0, y1);
      out[static_cast<std::size_t>(y) * width + x] = colour;
    }
  }
  return out;
}

}  // namespace

SixelBox FitSixelBox(int columns, int rows, int cellWidth, int cellHeight) {
  SixelBox box;
  cellWidth = std::max(1, cellWidth);
  cellHeight = std::max(1, cellHeight);
  const int64_t availableWidth = int64_t{std::max(1, columns)} * cellWidth;
  const int64_t availableHeight = int64_t{std::max(1, rows - 1)} * cellHeight;
  box.width = static_cast<int>(
      std::min({availableWidth, availableHeight * 4 / 3, int64_t{kLargestImageSide}}));
  box.height = std::max(1, box.width * 3 / 4);
  box.width = std::max(1, box.width);
  const int boxColumns = (box.width + cellWidth - 1) / cellWidth;
  const int boxRows = (box.height + cellHeight - 1) / cellHeight;
  box.column = std::max(0, (columns - boxColumns) / 2);
  box.row = std::max(0, (rows - 1 - boxRows) / 2);
  return box;
}

std::string EncodeSixel(const platform::IndexedPicture& picture, int width, int height) {
  if (width <= 0 || height <= 0 || picture.width <= 0 || picture.height <= 0 ||
      picture.dots.size() != static_cast<std::size_t>(picture.width) * picture.height) {
    return "";
  }
  std::vector<uint8_t> dots = Scale(picture, width, height);
  // Every index a dot has is in the palette handed over.
  const int colours =
      std::clamp(static_cast<int>(*std::max_element(dots.begin(), dots.end())) + 1, 1, 256);
  std::vector<uint8_t> palette(static_cast<std::size_t>(colours) * 3);
  for (int i = 0; i < colours; ++i) {
    for (int k = 0; k < 3; ++k) palette[i * 3 + k] = picture.palette[i][k];
  }

  std::string out;
  sixel_output_t* output = nullptr;
  sixel_dither_t* dither = nullptr;
  bool ok = SIXEL_SUCCEEDED(sixel_output_new(&output, WriteToString, &out, nullptr)) &&
            SIXEL_SUCCEEDED(sixel_dither_new(&dither, colours, nullptr));
  if (ok) {
    sixel_output_set_8bit_availability(output, 0);  // ESC P ... ESC \, as every terminal reads
    sixel_output_set_palette_type(output, SIXEL_PALETTETYPE_RGB);
    sixel_dither_set_palette(dither, palette.data());
    sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
    ok = SIXEL_SUCCEEDED(sixel_encode(dots.data(), width, height, 8, dither, output));
  }
  if (dither != nullptr) sixel_dither_unref(dither);
  if (output != nullptr) sixel_output_unref(output);
  return ok ? out : std::string();
}

}  // namespace host
