/*
 * Places a 4:3 image above the terminal's last row and turns a rectangle of a scaled picture into
 * sixel bytes. The encoder copies the rectangle's palette indices into a buffer without gaps
 * between rows, hands them to libsixel with their colours, and gathers the output in a string
 * through WriteToString. The whole-picture form scales into a temporary ScaledImage first, then
 * takes the same path.
 */
#include "host/terminal/terminal_sixel.h"

#include <sixel.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace host {
namespace {

int WriteToString(char* data, int size, void* to) {
  static_cast<std::string*>(to)->append(data, static_cast<std::size_t>(size));
  return size;
}

}  // namespace

SixelBox FitSixelBox(int columns, int rows, int cellWidth, int cellHeight) {
  SixelBox box;
  cellWidth = std::max(1, cellWidth);
  cellHeight = std::max(1, cellHeight);
  const int64_t availableWidth = int64_t{std::max(1, columns)} * cellWidth;
  const int64_t availableHeight = int64_t{std::max(1, rows - 1)} * cellHeight;
  // For 80x25 cells of 10x20 pixels, 800x480 is free, so the width is min(800, 640, 4096) = 640
  // and the height 480.
  box.width = static_cast<int>(
      std::min({availableWidth, availableHeight * 4 / 3, int64_t{kLargestImageSide}}));
  box.height = std::max(1, box.width * 3 / 4);
  box.width = std::max(1, box.width);
  // A partly covered cell counts whole: 264 pixels over 9-pixel cells take 30 columns, which
  // leaves 5 on the left of 40.
  const int boxColumns = (box.width + cellWidth - 1) / cellWidth;
  const int boxRows = (box.height + cellHeight - 1) / cellHeight;
  box.column = std::max(0, (columns - boxColumns) / 2);
  box.row = std::max(0, (rows - 1 - boxRows) / 2);
  return box;
}

std::string EncodeSixel(const ScaledImage& image, const ImageRect& rect) {
  // Past this check there is at least one dot, which reading max_element's result below relies on.
  if (rect.width <= 0 || rect.height <= 0 || rect.x < 0 || rect.y < 0 ||
      rect.x + rect.width > image.width() || rect.y + rect.height > image.height()) {
    return "";
  }
  std::vector<uint8_t> dots(static_cast<std::size_t>(rect.width) * rect.height);
  for (int y = 0; y < rect.height; ++y) {
    std::copy_n(&image.dots()[static_cast<std::size_t>(rect.y + y) * image.width() + rect.x],
                rect.width, &dots[static_cast<std::size_t>(y) * rect.width]);
  }
  // Every index a dot has is in the palette handed over.
  const int colours =
      std::clamp(static_cast<int>(*std::max_element(dots.begin(), dots.end())) + 1, 1, 256);
  std::vector<uint8_t> palette(static_cast<std::size_t>(colours) * 3);
  for (int i = 0; i < colours; ++i) {
    for (int k = 0; k < 3; ++k) palette[i * 3 + k] = image.palette()[i][k];
  }

  std::string out;
  sixel_output_t* output = nullptr;
  sixel_dither_t* dither = nullptr;
  // The dither is made only once the output exists; both pointers start null, so the cleanup
  // releases just what was created.
  bool ok = SIXEL_SUCCEEDED(sixel_output_new(&output, WriteToString, &out, nullptr)) &&
            SIXEL_SUCCEEDED(sixel_dither_new(&dither, colours, nullptr));
  if (ok) {
    sixel_output_set_8bit_availability(output, 0);  // ESC P ... ESC \, as every terminal reads
    sixel_output_set_palette_type(output, SIXEL_PALETTETYPE_RGB);
    sixel_dither_set_palette(dither, palette.data());
    sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
    ok = SIXEL_SUCCEEDED(sixel_encode(dots.data(), rect.width, rect.height, 8, dither, output));
  }
  if (dither != nullptr) sixel_dither_unref(dither);
  if (output != nullptr) sixel_output_unref(output);
  // Bytes gathered before a failure are dropped.
  return ok ? out : std::string();
}

std::string EncodeSixel(const platform::IndexedPicture& picture, int width, int height) {
  ScaledImage image;
  std::vector<ImageRect> changed;
  image.Update(picture, width, height, height, &changed);
  if (image.width() <= 0) return "";
  return EncodeSixel(image, {0, 0, width, height});
}

}  // namespace host
