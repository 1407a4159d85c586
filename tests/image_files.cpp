#include "tests/image_files.h"

#include <png.h>

#include <cstring>

namespace kurvo_tests {

bool ReadPngRgb(const std::string& path, RgbImage* image, std::string* error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
    *error = png.message;
    return false;
  }
  png.format = PNG_FORMAT_RGB;
  image->width = static_cast<int>(png.width);
  image->height = static_cast<int>(png.height);
  image->rgb.assign(PNG_IMAGE_SIZE(png), 0);
  if (png_image_finish_read(&png, nullptr, image->rgb.data(), 0, nullptr) == 0) {
    *error = png.message;
    png_image_free(&png);
    return false;
  }
  return true;
}

namespace {

uint32_t Card32(const std::string& bytes, std::size_t at) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
}

int Shift(uint32_t mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

}  // namespace

bool ParseXwd(const std::string& bytes, RgbImage* image, std::string* error) {
  // The header: 25 big-endian 32-bit fields, then the window name.
  if (bytes.size() < 100) {
    *error = "too short for an xwd header";
    return false;
  }
  auto field = [&](int index) { return Card32(bytes, static_cast<std::size_t>(index) * 4); };
  const uint32_t headerSize = field(0);
  const uint32_t format = field(2);
  const uint32_t width = field(4);
  const uint32_t height = field(5);
  const uint32_t byteOrder = field(7);
  const uint32_t bitsPerPixel = field(11);
  const uint32_t bytesPerLine = field(12);
  const uint32_t redMask = field(14), greenMask = field(15), blueMask = field(16);
  const uint32_t colours = field(19);
  if (field(1) != 7 || format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24)) {
    *error = "not a true-colour ZPixmap xwd file";
    return false;
  }
  const std::size_t data = headerSize + static_cast<std::size_t>(colours) * 12;
  if (bytes.size() < data + static_cast<std::size_t>(bytesPerLine) * height) {
    *error = "the xwd file is cut short";
    return false;
  }
  image->width = static_cast<int>(width);
  image->height = static_cast<int>(height);
  image->rgb.assign(static_cast<std::size_t>(width) * height * 3, 0);
  const int pixelBytes = static_cast<int>(bitsPerPixel / 8);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const std::size_t at = data + static_cast<std::size_t>(y) * bytesPerLine + x * pixelBytes;
      uint32_t value = 0;
      for (int b = 0; b < pixelBytes; ++b) {
        const uint32_t byte = static_cast<uint8_t>(bytes[at + b]);
        value |= byteOrder == 0 ? byte << (8 * b) : byte << (8 * (pixelBytes - 1 - b));
      }
      uint8_t* out = &image->rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      out[0] = static_cast<uint8_t>((value & redMask) >> Shift(redMask));
      out[1] = static_cast<uint8_t>((value & greenMask) >> Shift(greenMask));
      out[2] = static_cast<uint8_t>((value & blueMask) >> Shift(blueMask));
    }
  }
  return true;
}

}  // namespace kurvo_tests
