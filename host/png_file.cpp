#include "host/png_file.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "host/output_file.h"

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
  std::vector<std::array<uint8_t, 3>> colours;
  uint8_t indexOf[256] = {};  // the file's index of each of the picture's
};

// False when a pixel's index lies beyond the picture's palette.
bool MakeFilePalette(const PngIndexedImage& image, FilePalette* out) {
  // Sixteen pixels at a time while they repeat the last word marked.
  bool used[256] = {};
  const uint8_t* at = image.indices.data();
  const uint8_t* const end = at + image.indices.size();
  uint64_t last = 0;
  auto mark = [&used](const uint8_t* eight) {
    for (int k = 0; k < 8; ++k) used[eight[k]] = true;
  };
  if (end - at >= 8) {
    mark(at);
    last = LoadLittle(at);
  }
  for (; end - at >= 16; at += 16) {
    const uint64_t first = LoadLittle(at);
    const uint64_t second = LoadLittle(at + 8);
    if (((first ^ last) | (second ^ last)) == 0) continue;
    mark(at);
    mark(at + 8);
    last = second;
  }
  for (; at != end; ++at) used[*at] = true;

  ColourTable table;
  for (int index = 0; index < 256; ++index) {
    if (!used[index]) continue;
    if (static_cast<std::size_t>(index) >= image.palette.size()) return false;
    table.Find(image.palette[index].data(), &out->colours, &out->indexOf[index]);
  }
  return true;
}

// The rows of an indexed picture in the file's indices at Depth bits a
// pixel, as the image data holds them: each led by its filter type (0, none)
// and padded to whole bytes. `stride` bytes a row.
template <int Depth>
void PackRowsOf(const PngIndexedImage& image, const uint8_t indexOf[256], std::size_t stride,
                uint8_t* packed) {
  // Runs of one index are the common case: translated once for eight.
  auto translate = [indexOf](uint64_t eight) -> uint64_t {
    if (eight == (eight & 0xFF) * 0x0101010101010101ull) {
      return indexOf[eight & 0xFF] * 0x0101010101010101ull;
    }
    uint64_t translated = 0;
    for (int k = 0; k < 8; ++k) {
      translated |= uint64_t{indexOf[(eight >> (8 * k)) & 0xFF]} << (8 * k);
    }
    return translated;
  };
  // A word like the one before packs as that one did.
  uint64_t lastEight = 0;
  uint64_t lastBits = PackEight<Depth>(translate(0));
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* from = image.indices.data() + static_cast<std::size_t>(y) * image.width;
    uint8_t* to = packed + stride * y + 1;
    int x = 0;
    for (; x + 8 <= image.width; x += 8, to += Depth) {
      const uint64_t eight = LoadLittle(from + x);
      if (eight != lastEight) {
        lastEight = eight;
        lastBits = PackEight<Depth>(translate(eight));
      }
      StoreHighFirst<Depth>(lastBits, to);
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

std::vector<uint8_t> PackRows(const PngIndexedImage& image, const uint8_t indexOf[256], int depth) {
  const std::size_t stride = 1 + (static_cast<std::size_t>(image.width) * depth + 7) / 8;
  std::vector<uint8_t> packed(stride * image.height);  // filter types 0
  switch (depth) {
    case 1:
      PackRowsOf<1>(image, indexOf, stride, packed.data());
      break;
    case 2:
      PackRowsOf<2>(image, indexOf, stride, packed.data());
      break;
    case 4:
      PackRowsOf<4>(image, indexOf, stride, packed.data());
      break;
    default:
      for (int y = 0; y < image.height; ++y) {
        const uint8_t* from = image.indices.data() + static_cast<std::size_t>(y) * image.width;
        uint8_t* to = packed.data() + stride * y + 1;
        for (int x = 0; x < image.width; ++x) to[x] = indexOf[from[x]];
      }
      break;
  }
  return packed;
}

// ---- the file ----

// PNG colour types.
constexpr uint8_t kGrey = 0;
constexpr uint8_t kRgb = 2;
constexpr uint8_t kPalette = 3;

void PutBigEndian(uint32_t value, uint8_t* to) {
  to[0] = static_cast<uint8_t>(value >> 24);
  to[1] = static_cast<uint8_t>(value >> 16);
  to[2] = static_cast<uint8_t>(value >> 8);
  to[3] = static_cast<uint8_t>(value);
}

// A PNG file as it is written: the signature, then chunks (length, type,
// data, CRC), the image data one zlib stream over IDAT chunks.
class PngFile {
 public:
  PngFile() = default;
  ~PngFile() {
    if (deflating_) deflateEnd(&stream_);
  }
  PngFile(const PngFile&) = delete;
  PngFile& operator=(const PngFile&) = delete;

  bool Open(const std::string& path) {
    if (!file_.Open(path, &message_)) return false;
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return Put(kSignature, sizeof kSignature);
  }

  bool Header(int width, int height, int bitDepth, uint8_t colourType) {
    uint8_t header[13] = {};
    PutBigEndian(static_cast<uint32_t>(width), header);
    PutBigEndian(static_cast<uint32_t>(height), header + 4);
    header[8] = static_cast<uint8_t>(bitDepth);
    header[9] = colourType;  // then deflate, filter method 0, no interlace: all 0
    return Chunk("IHDR", header, sizeof header);
  }

  bool Palette(const std::vector<std::array<uint8_t, 3>>& colours) {
    return Chunk("PLTE", colours.front().data(), static_cast<uint32_t>(3 * colours.size()));
  }

  bool Resolution(int dotsPerInch) {
    uint8_t size[9] = {};
    const auto perMetre = static_cast<uint32_t>(std::lround(dotsPerInch / 0.0254));
    PutBigEndian(perMetre, size);
    PutBigEndian(perMetre, size + 4);
    size[8] = 1;  // the unit is the metre
    return Chunk("pHYs", size, sizeof size);
  }

  // Starts the image data: rows, each led by its filter type, go to Add.
  bool StartImage(int level, int strategy) {
    // Memory level 6 makes the same streams of these pictures as the
    // default 8, in fewer pages of memory.
    if (deflateInit2(&stream_, level, Z_DEFLATED, 15, 6, strategy) != Z_OK) {
      message_ = "out of memory";
      return false;
    }
    deflating_ = true;
    // Left uninitialised: the pages of what the stream never reaches are
    // then never touched.
    compressed_.reset(new uint8_t[kOutput]);
    return true;
  }

  // Rows in pieces as small as one row are gathered first; larger pieces
  // go to zlib as they are.
  bool Add(const uint8_t* data, std::size_t size) {
    if (size >= kStage && staged_.empty()) return Compress(data, size, Z_NO_FLUSH);
    while (size > 0) {
      const std::size_t n = std::min(size, kStage - staged_.size());
      staged_.insert(staged_.end(), data, data + n);
      data += n;
      size -= n;
      if (staged_.size() == kStage && !CompressStaged(Z_NO_FLUSH)) return false;
    }
    return true;
  }

  // Ends the image and the file; false with the reason when anything on
  // the way failed.
  bool Finish() {
    if (!CompressStaged(Z_FINISH)) return false;
    deflateEnd(&stream_);
    deflating_ = false;
    return Chunk("IEND", nullptr, 0) && file_.Commit(&message_);
  }

  const std::string& message() const { return message_; }

 private:
  static constexpr std::size_t kStage = 1 << 16;
  static constexpr std::size_t kOutput = 1 << 16;  // the largest IDAT chunk

  bool Fail() {
    message_ = std::strerror(errno);
    return false;
  }

  bool Put(const uint8_t* data, std::size_t size) {
    return size == 0 || std::fwrite(data, 1, size, file_.stream()) == size || Fail();
  }

  bool Chunk(const char type[4], const uint8_t* data, uint32_t size) {
    uint8_t head[8];
    PutBigEndian(size, head);
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(0, head + 4, 4);
    if (size > 0) crc = crc32(crc, data, size);
    uint8_t tail[4];
    PutBigEndian(static_cast<uint32_t>(crc), tail);
    return Put(head, sizeof head) && Put(data, size) && Put(tail, sizeof tail);
  }

  bool CompressStaged(int flush) {
    if (!Compress(staged_.data(), staged_.size(), flush)) return false;
    staged_.clear();
    return true;
  }

  // Each output buffer's worth becomes an IDAT chunk, and with Z_FINISH the
  // rest of the stream too.
  bool Compress(const uint8_t* data, std::size_t size, int flush) {
    stream_.next_in = const_cast<Bytef*>(data);
    stream_.avail_in = static_cast<uInt>(size);
    for (;;) {
      stream_.next_out = compressed_.get();
      stream_.avail_out = static_cast<uInt>(kOutput);
      const int status = deflate(&stream_, flush);
      if (status == Z_STREAM_ERROR) {
        message_ = "cannot compress the picture";
        return false;
      }
      const auto produced = static_cast<uint32_t>(kOutput - stream_.avail_out);
      if (produced > 0 && !Chunk("IDAT", compressed_.get(), produced)) return false;
      if (flush == Z_FINISH ? status == Z_STREAM_END
                            : stream_.avail_out != 0 && stream_.avail_in == 0) {
        break;
      }
    }
    return true;
  }

  OutputFile file_;
  z_stream stream_{};
  bool deflating_ = false;
  std::vector<uint8_t> staged_;
  std::unique_ptr<uint8_t[]> compressed_;
  std::string message_;
};

bool WriteIndexed(const std::string& path, const PngIndexedImage& image, int dotsPerInch,
                  std::string* error) {
  FilePalette palette;
  if (!MakeFilePalette(image, &palette)) {
    *error = "a pixel's colour is not in the palette";
    return false;
  }
  const int depth = BitDepthFor(palette.colours.size());
  const std::vector<uint8_t> rows = PackRows(image, palette.indexOf, depth);
  // Palette pictures compress best unfiltered, as runs of equal bytes.
  PngFile file;
  const bool ok = file.Open(path) && file.Header(image.width, image.height, depth, kPalette) &&
                  file.Palette(palette.colours) &&
                  (dotsPerInch <= 0 || file.Resolution(dotsPerInch)) && file.StartImage(1, Z_RLE) &&
                  file.Add(rows.data(), rows.size()) && file.Finish();
  if (!ok) *error = file.message();
  return ok;
}

// Grey and RGB rows with the sub filter, each byte less the one a pixel
// before it: the flat areas of printer pages become runs of zeros.
bool WriteDirect(const std::string& path, const PngImage& image, std::string* error) {
  const std::size_t rowBytes = static_cast<std::size_t>(image.width) * image.channels;
  const std::size_t before = static_cast<std::size_t>(image.channels);
  std::vector<uint8_t> row(1 + rowBytes);
  row[0] = 1;  // the sub filter
  PngFile file;
  bool ok = file.Open(path) &&
            file.Header(image.width, image.height, 8, image.channels == 1 ? kGrey : kRgb) &&
            (image.dotsPerInch <= 0 || file.Resolution(image.dotsPerInch)) &&
            file.StartImage(1, Z_DEFAULT_STRATEGY);
  for (int y = 0; ok && y < image.height; ++y) {
    const uint8_t* from = image.pixels.data() + rowBytes * y;
    for (std::size_t i = 0; i < rowBytes; ++i) {
      row[1 + i] = static_cast<uint8_t>(from[i] - (i >= before ? from[i - before] : 0));
    }
    ok = file.Add(row.data(), row.size());
  }
  ok = ok && file.Finish();
  if (!ok) *error = file.message();
  return ok;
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
  return WriteDirect(path, image, error);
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
