/*
 * Decodes PNG, animated PNG and xwd data into plain 8-bit RGB that tests can compare pixel by
 * pixel. Still pictures go through libpng's simplified reader: a begin call for a file or for
 * memory, then the shared FinishReadRgb. ReadApng walks the chunks itself, rebuilds each frame as
 * a small PNG, sends that through the same memory reader and lays the result on a running canvas.
 * ParseXwd needs no library and picks colours out by the masks in the header. The readers that
 * take an error string fill it when they return false.
 */
#include "tests/image_files.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace kurvo_tests {

namespace {

// The rest of a read begun with png_image_begin_read_*: the whole image as
// 8-bit RGB.
bool FinishReadRgb(png_image* png, RgbImage* image, std::string* error) {
  png->format = PNG_FORMAT_RGB;
  image->width = static_cast<int>(png->width);
  image->height = static_cast<int>(png->height);
  // The size macro uses the format set above: three bytes a pixel. No background colour is passed
  // on, so libpng lays pixels with alpha over what the buffer holds, and the zeros make that
  // black.
  image->rgb.assign(PNG_IMAGE_SIZE(*png), 0);
  if (png_image_finish_read(png, nullptr, image->rgb.data(), 0, nullptr) == 0) {
    *error = png->message;
    png_image_free(png);
    return false;
  }
  return true;
}

}  // namespace

bool ReadPngRgb(const std::string& path, RgbImage* image, std::string* error) {
  png_image png;
  // The simplified API wants the structure zeroed and its version set before the begin call.
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
    *error = png.message;
    return false;
  }
  return FinishReadRgb(&png, image, error);
}

// Reading is only begun here and finished in FinishReadRgb, and libpng uses the caller's bytes
// until then without a copy.
bool ReadPngRgbFromMemory(const std::string& bytes, RgbImage* image, std::string* error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()) == 0) {
    *error = png.message;
    return false;
  }
  return FinishReadRgb(&png, image, error);
}

bool ReadPngPixelSize(const std::string& path, uint32_t* perUnitX, uint32_t* perUnitY, int* unit) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool found = false;
  // A libpng error jumps back to this setjmp with a nonzero value, skips the block and goes on to
  // the cleanup. Since found is set after the last libpng call in the block, an error leaves it
  // false and the outputs untouched.
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_info(png, info);
    png_uint_32 x = 0, y = 0;
    int type = 0;
    if (png_get_pHYs(png, info, &x, &y, &type) != 0) {
      *perUnitX = x;
      *perUnitY = y;
      *unit = type;
      found = true;
    }
  }
  png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  std::fclose(file);
  return found;
}

namespace {

// Reads four bytes, highest first: 00 00 01 02 gives 258. Going through uint8_t matters where char
// is signed, since 89h would otherwise spread ones over the higher bytes. The caller makes sure
// that at + 3 is inside.
uint32_t Card32(const std::string& bytes, std::size_t at) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
}

// The number of zero bits below the mask: FF00h gives 8. A zero mask gives 0; without the test for
// it the loop would not end.
int Shift(uint32_t mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

void PutCard32(uint32_t value, std::string* out) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>(value >> shift));
}

// A PNG chunk is length, type, data and CRC. The length counts the data alone, while the CRC
// covers type and data, so the two are joined before the sum is taken.
void AppendChunk(const char* type, const std::string& data, std::string* out) {
  PutCard32(static_cast<uint32_t>(data.size()), out);
  const std::string typed = std::string(type, 4) + data;
  out->append(typed);
  PutCard32(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                        static_cast<uInt>(typed.size()))),
            out);
}

// One fcTL chunk.
struct FrameControl {
  uint32_t width = 0, height = 0, x = 0, y = 0;
  int delayMilliseconds = 0;
  int dispose = 0, blend = 0;
};

}  // namespace

// Works in two passes: the first checks the chunks and gathers each frame's control and compressed
// data, the second decodes and composes. Frames are appended to animation as they are done, so
// after a failure it may already hold the earlier ones.
bool ReadApng(const std::string& bytes, Animation* animation, std::string* error) {
  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  if (bytes.size() < 8 || bytes.compare(0, 8, kSignature, 8) != 0) {
    *error = "no PNG signature";
    return false;
  }
  std::string header, palette, transparency;
  bool animated = false;
  std::vector<std::pair<FrameControl, std::string>> frames;  // fcTL, image data
  // 12 is the size of a chunk without data: 4 bytes each for length, type and CRC.
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const uint32_t size = Card32(bytes, at);
    if (at + 12 + size > bytes.size()) {
      *error = "a chunk runs past the end";
      return false;
    }
    const std::string type = bytes.substr(at + 4, 4);
    const std::string data = bytes.substr(at + 8, size);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + at + 4), size + 4);
    if (crc != Card32(bytes, at + 8 + size)) {
      *error = "bad CRC in " + type;
      return false;
    }
    at += 12 + size;
    if (type == "IHDR") {
      header = data;
    } else if (type == "PLTE") {
      palette = data;
    } else if (type == "tRNS") {
      transparency = data;
    } else if (type == "acTL" && size == 8) {
      animated = true;
      animation->plays = static_cast<int>(Card32(data, 4));
    } else if (type == "fcTL" && size == 26) {
      FrameControl control;
      control.width = Card32(data, 4);
      control.height = Card32(data, 8);
      control.x = Card32(data, 12);
      control.y = Card32(data, 16);
      const int numerator = (static_cast<uint8_t>(data[20]) << 8) | static_cast<uint8_t>(data[21]);
      int denominator = (static_cast<uint8_t>(data[22]) << 8) | static_cast<uint8_t>(data[23]);
      // The APNG rule for a zero denominator: the delay counts in hundredths, so 5/0 means 50 ms.
      // The division below drops fractions, and 1/30 becomes 33 ms.
      if (denominator == 0) denominator = 100;
      control.delayMilliseconds = numerator * 1000 / denominator;
      control.dispose = static_cast<uint8_t>(data[24]);
      control.blend = static_cast<uint8_t>(data[25]);
      frames.emplace_back(control, std::string());
    } else if (type == "IDAT" && !frames.empty()) {
      frames.back().second += data;  // the default image is the first frame
    } else if (type == "fdAT" && !frames.empty() && size >= 4) {
      frames.back().second += data.substr(4);
    }
  }
  if (!animated || header.size() != 13 || frames.empty()) {
    *error = "not an animated PNG";
    return false;
  }
  const uint32_t width = Card32(header, 0), height = Card32(header, 4);
  RgbImage canvas;
  canvas.width = static_cast<int>(width);
  canvas.height = static_cast<int>(height);
  canvas.rgb.assign(static_cast<std::size_t>(width) * height * 3, 0);
  for (const auto& [control, data] : frames) {
    if (control.x + control.width > width || control.y + control.height > height) {
      *error = "a frame lies outside the canvas";
      return false;
    }
    // The frame as a PNG of its own for libpng.
    std::string single(kSignature, 8);
    std::string frameHeader = header;
    // Drops the canvas width and height and keeps the other five bytes, such as bit depth and
    // colour type. The frame's own size goes in front, which makes 13 bytes again.
    frameHeader.replace(0, 8, std::string());
    std::string sized;
    PutCard32(control.width, &sized);
    PutCard32(control.height, &sized);
    AppendChunk("IHDR", sized + frameHeader, &single);
    // PNG wants the palette before the transparency and both before the image data.
    if (!palette.empty()) AppendChunk("PLTE", palette, &single);
    if (!transparency.empty()) AppendChunk("tRNS", transparency, &single);
    AppendChunk("IDAT", data, &single);
    AppendChunk("IEND", "", &single);
    RgbImage image;
    if (!ReadPngRgbFromMemory(single, &image, error)) return false;
    // Copied before the frame is drawn, so that dispose 2 can bring this state back.
    const RgbImage before = canvas;
    for (uint32_t y = 0; y < control.height; ++y) {
      std::memcpy(&canvas.rgb[((control.y + y) * width + control.x) * 3],
                  &image.rgb[static_cast<std::size_t>(y) * control.width * 3], control.width * 3);
    }
    // Stored before the disposal below, which changes only what the next frame is drawn on.
    animation->frames.push_back({canvas, control.delayMilliseconds});
    if (control.dispose == 1) {  // to the background: transparent black
      for (uint32_t y = 0; y < control.height; ++y) {
        std::memset(&canvas.rgb[((control.y + y) * width + control.x) * 3], 0, control.width * 3);
      }
    } else if (control.dispose == 2) {  // to what was there before
      canvas = before;
    }
  }
  return true;
}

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
  // Pixels follow the header, whose size includes the window name, and 12 bytes for each colour
  // entry. A header of 107 bytes with 256 colours puts them at 107 + 3072 = 3179.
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
      // Rows lie bytesPerLine apart, which may be more than width * pixelBytes when they are
      // padded.
      const std::size_t at = data + static_cast<std::size_t>(y) * bytesPerLine + x * pixelBytes;
      uint32_t value = 0;
      for (int b = 0; b < pixelBytes; ++b) {
        const uint32_t byte = static_cast<uint8_t>(bytes[at + b]);
        // Byte order 0 puts the lowest byte first: 33h 22h 11h becomes 112233h. Otherwise the
        // first byte is the highest.
        value |= byteOrder == 0 ? byte << (8 * b) : byte << (8 * (pixelBytes - 1 - b));
      }
      uint8_t* out = &image->rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      // With a red mask of FF0000h the shift is 16, and 112233h gives 11h.
      out[0] = static_cast<uint8_t>((value & redMask) >> Shift(redMask));
      out[1] = static_cast<uint8_t>((value & greenMask) >> Shift(greenMask));
      out[2] = static_cast<uint8_t>((value & blueMask) >> Shift(blueMask));
    }
  }
  return true;
}

}  // namespace kurvo_tests
