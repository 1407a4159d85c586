#include "host/png_file.h"

#include <png.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace host {
namespace {

// ---- pictures of few colours ----

uint32_t ColourKey(const uint8_t* rgb) {
  return static_cast<uint32_t>(rgb[0] | (rgb[1] << 8) | (rgb[2] << 16));
}

// The colours met so far, by an open hash of their RGB value.
class ColourTable {
 public:
  ColourTable() { std::memset(keys_, 0, sizeof keys_); }
  // The index of the colour of the pixel at rgb, added to the palette when
  // new; false when the palette is full.
  bool Find(const uint8_t* rgb, std::vector<std::array<uint8_t, 3>>* palette, uint8_t* index) {
    const uint32_t key = ColourKey(rgb) + 1;  // 0 marks a free slot
    uint32_t slot = (key * 0x9E3779B1u) >> (32 - kSlotBits);
    while (keys_[slot] != 0 && keys_[slot] != key) slot = (slot + 1) & (kSlots - 1);
    if (keys_[slot] == 0) {
      if (palette->size() == 256) return false;
      keys_[slot] = key;
      indices_[slot] = static_cast<uint8_t>(palette->size());
      palette->push_back({rgb[0], rgb[1], rgb[2]});
    }
    *index = indices_[slot];
    return true;
  }

 private:
  static constexpr int kSlotBits = 10;  // well above 256 colours
  static constexpr uint32_t kSlots = 1u << kSlotBits;
  uint32_t keys_[kSlots];
  uint8_t indices_[kSlots];
};

// Screens are long runs of one colour: eight pixels of the colour just seen
// are checked as three words at a time, the rest pixel by pixel. False when
// the picture has more than 256 colours.
bool IndexColours(const PngImage& image, PngIndexedImage* out) {
  out->width = image.width;
  out->height = image.height;
  const std::size_t pixels = static_cast<std::size_t>(image.width) * image.height;
  const uint8_t* from = image.pixels.data();
  const uint8_t* const end = from + 3 * pixels;
  out->indices.resize(pixels);
  uint8_t* to = out->indices.data();
  ColourTable table;
  uint32_t lastKey = ~0u;  // no colour
  uint8_t lastIndex = 0;
  uint64_t run[3] = {};  // eight pixels of the last colour
  uint64_t eightIndices = 0;
  while (from != end) {
    if (end - from >= 24) {
      uint64_t words[3];
      std::memcpy(words, from, sizeof words);
      if (((words[0] ^ run[0]) | (words[1] ^ run[1]) | (words[2] ^ run[2])) == 0) {
        std::memcpy(to, &eightIndices, 8);
        from += 24;
        to += 8;
        continue;
      }
    }
    if (ColourKey(from) != lastKey) {
      if (!table.Find(from, &out->palette, &lastIndex)) return false;
      lastKey = ColourKey(from);
      uint8_t pattern[24];
      for (int k = 0; k < 8; ++k) std::memcpy(pattern + 3 * k, from, 3);
      std::memcpy(run, pattern, sizeof run);
      eightIndices = lastIndex * 0x0101010101010101ull;
    }
    *to++ = lastIndex;
    from += 3;
  }
  return true;
}

// Eight bytes as a word, the first byte lowest, whatever the machine's byte
// order.
uint64_t LoadLittle(const uint8_t* bytes) {
  uint64_t value;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&value, bytes, 8);
  } else {
    value = 0;
    for (int k = 0; k < 8; ++k) value |= uint64_t{bytes[k]} << (8 * k);
  }
  return value;
}

// The low 8 * N bits of `bits` as N bytes, highest first.
template <int N>
void StoreHighFirst(uint64_t bits, uint8_t* to) {
  for (int b = 0; b < N; ++b) to[b] = static_cast<uint8_t>(bits >> (8 * (N - 1 - b)));
}

int BitDepthFor(std::size_t colours) {
  return colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8;
}

// Eight indices of Depth bits (byte k of `values` the k-th pixel), packed
// as PNG rows hold them, first pixel in the high bits: neighbours merge
// into ever wider fields. The result's low 8 * Depth bits are the packed
// bits, first byte highest.
template <int Depth>
uint64_t PackEight(uint64_t values) {
  uint64_t v =
      ((values & 0x00FF00FF00FF00FFull) << Depth) | ((values >> 8) & 0x00FF00FF00FF00FFull);
  v = ((v & 0x0000FFFF0000FFFFull) << (2 * Depth)) | ((v >> 16) & 0x0000FFFF0000FFFFull);
  return ((v & 0xFFFFFFFFull) << (4 * Depth)) | (v >> 32);
}

// The palette the file gets: each colour the picture uses, once.
struct FilePalette {
  std::vector<png_color> colours;
  uint8_t indexOf[256] = {};  // the file's index of each of the picture's
};

// False when a pixel's index lies beyond the picture's palette.
bool MakeFilePalette(const PngIndexedImage& image, FilePalette* out) {
  // Eight pixels at a time, skipping words that repeat the last one.
  bool used[256] = {};
  const std::size_t count = image.indices.size();
  const uint8_t* indices = image.indices.data();
  uint64_t last = 0;
  bool haveLast = false;
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const uint64_t eight = LoadLittle(indices + i);
    if (haveLast && eight == last) continue;
    for (int k = 0; k < 8; ++k) used[indices[i + k]] = true;
    last = eight;
    haveLast = true;
  }
  for (; i < count; ++i) used[indices[i]] = true;

  ColourTable table;
  std::vector<std::array<uint8_t, 3>> colours;
  for (int index = 0; index < 256; ++index) {
    if (!used[index]) continue;
    if (static_cast<std::size_t>(index) >= image.palette.size()) return false;
    table.Find(image.palette[index].data(), &colours, &out->indexOf[index]);
  }
  for (const auto& colour : colours)
    out->colours.push_back(png_color{colour[0], colour[1], colour[2]});
  return true;
}

// The rows of an indexed picture in the file's indices at Depth bits a
// pixel, each row padded to whole bytes.
template <int Depth>
void PackRowsOf(const PngIndexedImage& image, const uint8_t indexOf[256], std::size_t rowBytes,
                uint8_t* packed) {
  // Runs of one index are the common case: translated once for eight.
  auto translate = [indexOf](uint64_t eight) -> uint64_t {
    if (eight == (eight & 0xFF) * 0x0101010101010101ull) {
      return indexOf[eight & 0xFF] * 0x0101010101010101ull;
    }
    uint64_t translated = 0;
    for (int k = 0; k < 8; ++k)
      translated |= uint64_t{indexOf[(eight >> (8 * k)) & 0xFF]} << (8 * k);
    return translated;
  };
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* from = image.indices.data() + static_cast<std::size_t>(y) * image.width;
    uint8_t* to = packed + rowBytes * y;
    int x = 0;
    for (; x + 8 <= image.width; x += 8, to += Depth) {
      StoreHighFirst<Depth>(PackEight<Depth>(translate(LoadLittle(from + x))), to);
    }
    if (x < image.width) {
      uint8_t tail[8] = {};
      std::memcpy(tail, from + x, image.width - x);
      uint8_t bytes[Depth];
      StoreHighFirst<Depth>(PackEight<Depth>(translate(LoadLittle(tail))), bytes);
      std::memcpy(to, bytes, ((image.width - x) * Depth + 7) / 8);
    }
  }
}

std::vector<uint8_t> PackRows(const PngIndexedImage& image, const uint8_t indexOf[256], int depth,
                              std::size_t* rowBytes) {
  *rowBytes = (static_cast<std::size_t>(image.width) * depth + 7) / 8;
  std::vector<uint8_t> packed(*rowBytes * image.height);
  switch (depth) {
    case 1:
      PackRowsOf<1>(image, indexOf, *rowBytes, packed.data());
      break;
    case 2:
      PackRowsOf<2>(image, indexOf, *rowBytes, packed.data());
      break;
    case 4:
      PackRowsOf<4>(image, indexOf, *rowBytes, packed.data());
      break;
    default:
      for (std::size_t i = 0; i < image.indices.size(); ++i) packed[i] = indexOf[image.indices[i]];
      break;
  }
  return packed;
}

// ---- libpng ----

struct PngErrorState {
  std::string message;
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
  state->message = message;
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// What goes into the file: rows of 8-bit grey or RGB, or of palette indices.
struct PngRows {
  int width = 0;
  int height = 0;
  int colourType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  const png_color* palette = nullptr;
  int paletteSize = 0;
  int dotsPerInch = 0;
  png_bytep* rows = nullptr;
};

// libpng reports errors by longjmp; nothing with a destructor may live in
// this frame between setjmp and the end of the write.
bool WriteRows(std::FILE* file, const PngRows& content, PngErrorState* state) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, state, OnPngError, OnPngWarning);
  if (png == nullptr) {
    state->message = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    state->message = "out of memory";
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  // Screens and printer pages are large flat areas of a few colours: the
  // sub filter with fast deflate makes small files in a fraction of the time
  // that the default adaptive filtering takes.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, content.width, content.height, content.bitDepth, content.colourType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (content.palette != nullptr) png_set_PLTE(png, info, content.palette, content.paletteSize);
  if (content.dotsPerInch > 0) {
    auto perMetre = static_cast<png_uint_32>(std::lround(content.dotsPerInch / 0.0254));
    png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
  }
  png_set_rows(png, info, content.rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool WriteFile(const std::string& path, const uint8_t* rowData, std::size_t rowBytes,
               PngRows* content, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *error = std::strerror(errno);
    return false;
  }
  std::vector<png_bytep> rows(content->height);
  for (int y = 0; y < content->height; ++y) {
    rows[y] = const_cast<png_bytep>(rowData) + rowBytes * y;
  }
  content->rows = rows.data();
  PngErrorState state;
  bool ok = WriteRows(file, *content, &state);
  bool flushed = std::fflush(file) == 0;
  int flushErrno = errno;
  bool closed = std::fclose(file) == 0;
  if (!ok) {
    *error = state.message;
    return false;
  }
  if (!flushed || !closed) {
    *error = std::strerror(flushErrno);
    return false;
  }
  return true;
}

bool WriteIndexed(const std::string& path, const PngIndexedImage& image, int dotsPerInch,
                  std::string* error) {
  FilePalette palette;
  if (!MakeFilePalette(image, &palette)) {
    *error = "a pixel's colour is not in the palette";
    return false;
  }
  PngRows content;
  content.width = image.width;
  content.height = image.height;
  content.colourType = PNG_COLOR_TYPE_PALETTE;
  content.bitDepth = BitDepthFor(palette.colours.size());
  content.palette = palette.colours.data();
  content.paletteSize = static_cast<int>(palette.colours.size());
  content.dotsPerInch = dotsPerInch;
  std::size_t rowBytes = 0;
  const std::vector<uint8_t> packed = PackRows(image, palette.indexOf, content.bitDepth, &rowBytes);
  return WriteFile(path, packed.data(), rowBytes, &content, error);
}

}  // namespace

bool WritePng(const std::string& path, const PngImage& image, std::string* error) {
  if (image.width <= 0 || image.height <= 0 || (image.channels != 1 && image.channels != 3) ||
      image.pixels.size() !=
          static_cast<std::size_t>(image.width) * image.height * image.channels) {
    *error = "no picture to write";
    return false;
  }
  if (image.channels == 3) {
    PngIndexedImage indexed;
    if (IndexColours(image, &indexed)) return WriteIndexed(path, indexed, image.dotsPerInch, error);
  }
  PngRows content;
  content.width = image.width;
  content.height = image.height;
  content.colourType = image.channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB;
  content.dotsPerInch = image.dotsPerInch;
  return WriteFile(path, image.pixels.data(),
                   static_cast<std::size_t>(image.width) * image.channels, &content, error);
}

bool WritePng(const std::string& path, const PngIndexedImage& image, std::string* error) {
  if (image.width <= 0 || image.height <= 0 || image.palette.empty() ||
      image.palette.size() > 256 ||
      image.indices.size() != static_cast<std::size_t>(image.width) * image.height) {
    *error = "no picture to write";
    return false;
  }
  return WriteIndexed(path, image, 0, error);
}

}  // namespace host
