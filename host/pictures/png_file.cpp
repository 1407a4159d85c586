#include "host/pictures/png_file.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "host/files/output_file.h"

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

// Marks the indices the rows take.
void MarkUsedIndices(PngIndexedRows& rows, bool used[256]) {
  // Sixteen pixels at a time while they repeat the last word marked.
  auto mark = [&used](const uint8_t* eight) {
    for (int k = 0; k < 8; ++k) used[eight[k]] = true;
  };
  uint64_t last = 0;
  bool marked = false;
  for (int y = 0; y < rows.height(); ++y) {
    const uint8_t* at = rows.Row(y);
    const uint8_t* const end = at + rows.width();
    if (!marked && end - at >= 8) {
      mark(at);
      last = LoadLittle(at);
      marked = true;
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
  }
}

// False when a pixel's index lies beyond the picture's palette.
bool MakeFilePalette(PngIndexedRows& rows, FilePalette* out) {
  bool used[256] = {};
  if (!rows.ListUsedIndices(used)) MarkUsedIndices(rows, used);
  ColourTable table;
  for (int index = 0; index < 256; ++index) {
    if (!used[index]) continue;
    if (index >= rows.paletteSize()) return false;
    table.Find(rows.colour(index), &out->colours, &out->indexOf[index]);
  }
  return true;
}

// Rows of the file's indices at Depth bits a pixel, as the image data holds
// them: led by the filter type (0, none) and padded to whole bytes. A null
// indexOf takes the rows' indices as the file's.
template <int Depth>
class RowPacker {
 public:
  explicit RowPacker(const uint8_t indexOf[256]) : indexOf_(indexOf) {
    lastBits_ = PackEight<Depth>(Translate(0));
  }

  // One row of `width` pixels into to[0] (the filter type) onwards.
  void Pack(const uint8_t* from, int width, uint8_t* to) {
    *to++ = 0;
    int x = 0;
    for (; x + 8 <= width; x += 8, to += Depth) {
      const uint64_t eight = LoadLittle(from + x);
      // A word like the one before packs as that one did.
      if (eight != lastEight_) {
        lastEight_ = eight;
        lastBits_ = PackEight<Depth>(Translate(eight));
      }
      StoreHighFirst<Depth>(lastBits_, to);
    }
    if (x < width) {
      uint8_t tail[8] = {};
      std::memcpy(tail, from + x, width - x);
      uint8_t bytes[Depth];
      StoreHighFirst<Depth>(PackEight<Depth>(Translate(LoadLittle(tail))), bytes);
      std::memcpy(to, bytes, ((width - x) * Depth + 7) / 8);
    }
  }

 private:
  // Runs of one index are the common case: translated once for eight.
  uint64_t Translate(uint64_t eight) const {
    if (indexOf_ == nullptr) return eight;
    if (eight == (eight & 0xFF) * 0x0101010101010101ull) {
      return indexOf_[eight & 0xFF] * 0x0101010101010101ull;
    }
    uint64_t translated = 0;
    for (int k = 0; k < 8; ++k) {
      translated |= uint64_t{indexOf_[(eight >> (8 * k)) & 0xFF]} << (8 * k);
    }
    return translated;
  }

  const uint8_t* indexOf_;
  uint64_t lastEight_ = 0;
  uint64_t lastBits_ = 0;
};

template <>
class RowPacker<8> {
 public:
  explicit RowPacker(const uint8_t indexOf[256]) : indexOf_(indexOf) {}
  void Pack(const uint8_t* from, int width, uint8_t* to) {
    *to++ = 0;
    if (indexOf_ == nullptr) {
      std::memcpy(to, from, width);
      return;
    }
    for (int x = 0; x < width; ++x) to[x] = indexOf_[from[x]];
  }

 private:
  const uint8_t* indexOf_;
};

// ---- the file ----

// The longest delay one frame holds: 65,535 whole seconds.
constexpr int64_t kLongestFrameDelay = 65535 * int64_t{1000};

// A delay of 0 to kLongestFrameDelay milliseconds as a fraction of a second
// with 16 bits above and below: exact in thousandths, hundredths, tenths or
// whole seconds, the first that holds it; else the nearest in the finest of
// them that fits.
void DelayFraction(int64_t milliseconds, uint32_t* numerator, uint32_t* denominator) {
  const int64_t delay = std::clamp<int64_t>(milliseconds, 0, kLongestFrameDelay);
  static constexpr int64_t kDenominators[] = {1000, 100, 10, 1};
  for (int64_t per : kDenominators) {
    if (delay * per % 1000 == 0 && delay * per / 1000 <= 0xFFFF) {
      *numerator = static_cast<uint32_t>(delay * per / 1000);
      *denominator = static_cast<uint32_t>(per);
      return;
    }
  }
  for (int64_t per : kDenominators) {
    const int64_t rounded = (delay * per + 500) / 1000;
    if (rounded <= 0xFFFF) {
      *numerator = static_cast<uint32_t>(rounded);
      *denominator = static_cast<uint32_t>(per);
      return;
    }
  }
}

// Packed rows go to zlib in pieces of about this many bytes.
constexpr std::size_t kPackedPiece = 16 * 1024;

// An animation's frames of fewer packed bytes than this are compressed at
// level 9, the others by runs.
constexpr std::size_t kSmallFrameBytes = 4096;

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
    for (int i = 0; i < deflaterCount_; ++i) deflateEnd(&deflaters_[i].stream);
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
    const auto perMetre = static_cast<uint32_t>(std::lround(dotsPerInch / 0.0254));
    return PixelSize({perMetre, perMetre, true});
  }

  bool PixelSize(const PngPixelSize& pixelSize) {
    uint8_t size[9] = {};
    PutBigEndian(pixelSize.perUnitX, size);
    PutBigEndian(pixelSize.perUnitY, size + 4);
    size[8] = pixelSize.perMetre ? 1 : 0;  // the metre, or no unit: the ratio only
    return Chunk("pHYs", size, sizeof size);
  }

  // Starts the image data: rows, each led by its filter type, go to Add.
  // An animation's frames take turns between a few settings: each setting's
  // stream is made once and reset for the next image that takes it (which
  // compresses as a new stream would).
  bool StartImage(int level, int strategy, int windowBits = 15) {
    stream_ = nullptr;
    for (int i = 0; i < deflaterCount_; ++i) {
      Deflater& deflater = deflaters_[i];
      if (deflater.level != level || deflater.strategy != strategy ||
          deflater.windowBits != windowBits) {
        continue;
      }
      if (deflateReset(&deflater.stream) != Z_OK) break;
      stream_ = &deflater.stream;
      return true;
    }
    if (deflaterCount_ == kDeflaters) deflateEnd(&deflaters_[--deflaterCount_].stream);
    Deflater& deflater = deflaters_[deflaterCount_];
    deflater.stream = z_stream{};
    // Memory level 6 makes the same streams of these pictures as the
    // default 8, in fewer pages of memory.
    if (deflateInit2(&deflater.stream, level, Z_DEFLATED, windowBits, 6, strategy) != Z_OK) {
      message_ = "out of memory";
      return false;
    }
    ++deflaterCount_;
    deflater.level = level;
    deflater.strategy = strategy;
    deflater.windowBits = windowBits;
    stream_ = &deflater.stream;
    // Left uninitialised: the pages of what the stream never reaches are
    // then never touched.
    if (!compressed_) compressed_.reset(new uint8_t[kOutput]);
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

  // The image data in pieces of any size, `total` bytes in all: the file
  // comes out as if they went to Add in one piece (the compressed stream
  // does not depend on how its input is cut, and its IDAT chunks are cut
  // where they would be).
  bool StartStream(std::size_t total) {
    streamTotal_ = total;
    return true;
  }
  bool Stream(const uint8_t* data, std::size_t size) { return Deflate(data, size, Z_NO_FLUSH); }
  bool FinishStream() { return FinishImageData() && End(); }

  // Ends one image's data (a still image's, or a frame's).
  bool FinishImageData() {
    // One piece as large as the stage went to zlib at once, and what it
    // made of it became a chunk of its own; a smaller one waited for the end.
    if (streamTotal_ >= kStage && !EmitCompressed()) return false;
    if (!Deflate(nullptr, 0, Z_FINISH) || !EmitCompressed()) return false;
    stream_ = nullptr;
    return true;
  }

  // The file's end.
  bool End() { return Chunk("IEND", nullptr, 0) && file_.Commit(&message_); }

  // ---- animations (APNG): acTL, then each frame's fcTL and data ----

  bool AnimationControl(int frames, int plays) {
    uint8_t control[8];
    PutBigEndian(static_cast<uint32_t>(frames), control);
    PutBigEndian(static_cast<uint32_t>(plays), control + 4);
    return Chunk("acTL", control, sizeof control);
  }

  // A frame's place and delay (at most kLongestFrameDelay); the image data
  // that follows is the frame's (the first frame's in IDAT, the others' in
  // fdAT).
  bool FrameControl(int width, int height, int x, int y, int64_t delayMilliseconds) {
    uint8_t control[26] = {};
    PutBigEndian(sequence_++, control);
    PutBigEndian(static_cast<uint32_t>(width), control + 4);
    PutBigEndian(static_cast<uint32_t>(height), control + 8);
    PutBigEndian(static_cast<uint32_t>(x), control + 12);
    PutBigEndian(static_cast<uint32_t>(y), control + 16);
    uint32_t numerator = 0, denominator = 0;
    DelayFraction(delayMilliseconds, &numerator, &denominator);
    control[20] = static_cast<uint8_t>(numerator >> 8);
    control[21] = static_cast<uint8_t>(numerator);
    control[22] = static_cast<uint8_t>(denominator >> 8);
    control[23] = static_cast<uint8_t>(denominator);
    // control[24], [25]: dispose op none (the canvas keeps the frame),
    // blend op source (the frame replaces what was there).
    return Chunk("fcTL", control, sizeof control);
  }

  // From now on the image data goes into fdAT chunks.
  void FrameDataChunks() { frameData_ = true; }

  // Ends the image and the file; false with the reason when anything on
  // the way failed.
  bool Finish() {
    if (!CompressStaged(Z_FINISH)) return false;
    stream_ = nullptr;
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
    stream_->next_in = const_cast<Bytef*>(data);
    stream_->avail_in = static_cast<uInt>(size);
    for (;;) {
      stream_->next_out = compressed_.get();
      stream_->avail_out = static_cast<uInt>(kOutput);
      const int status = deflate(stream_, flush);
      if (status == Z_STREAM_ERROR) {
        message_ = "cannot compress the picture";
        return false;
      }
      const auto produced = static_cast<uint32_t>(kOutput - stream_->avail_out);
      if (produced > 0 && !Chunk("IDAT", compressed_.get(), produced)) return false;
      if (flush == Z_FINISH ? status == Z_STREAM_END
                            : stream_->avail_out != 0 && stream_->avail_in == 0) {
        break;
      }
    }
    return true;
  }

  // Compresses into the output buffer, which becomes an IDAT chunk each
  // time it is full (and at EmitCompressed).
  bool Deflate(const uint8_t* data, std::size_t size, int flush) {
    stream_->next_in = const_cast<Bytef*>(data);
    stream_->avail_in = static_cast<uInt>(size);
    for (;;) {
      stream_->next_out = compressed_.get() + compressedSize_;
      stream_->avail_out = static_cast<uInt>(kOutput - compressedSize_);
      const int status = deflate(stream_, flush);
      if (status == Z_STREAM_ERROR) {
        message_ = "cannot compress the picture";
        return false;
      }
      compressedSize_ = kOutput - stream_->avail_out;
      if (compressedSize_ == kOutput && !EmitCompressed()) return false;
      if (flush == Z_FINISH ? status == Z_STREAM_END
                            : stream_->avail_out != 0 && stream_->avail_in == 0) {
        return true;
      }
    }
  }

  bool EmitCompressed() {
    const auto size = static_cast<uint32_t>(compressedSize_);
    compressedSize_ = 0;
    if (size == 0) return true;
    if (!frameData_) return Chunk("IDAT", compressed_.get(), size);
    // fdAT: the sequence number, then the data as IDAT would hold it.
    std::vector<uint8_t> data(4 + size);
    PutBigEndian(sequence_++, data.data());
    std::memcpy(data.data() + 4, compressed_.get(), size);
    return Chunk("fdAT", data.data(), static_cast<uint32_t>(data.size()));
  }

  OutputFile file_;
  struct Deflater {
    z_stream stream{};
    int level = 0;
    int strategy = 0;
    int windowBits = 0;
  };
  static constexpr int kDeflaters = 3;
  Deflater deflaters_[kDeflaters];
  int deflaterCount_ = 0;
  z_stream* stream_ = nullptr;  // the image's, while its data is being written
  std::size_t streamTotal_ = 0;
  std::size_t compressedSize_ = 0;  // bytes in compressed_ not yet in a chunk
  uint32_t sequence_ = 0;           // of an animation's fcTL and fdAT chunks
  bool frameData_ = false;
  std::vector<uint8_t> staged_;
  std::unique_ptr<uint8_t[]> compressed_;
  std::string message_;
};

// The rows of an image held whole.
class ImageRows final : public PngIndexedRows {
 public:
  explicit ImageRows(const PngIndexedImage& image) : image_(image) {}
  int width() const override { return image_.width; }
  int height() const override { return image_.height; }
  int paletteSize() const override { return static_cast<int>(image_.palette.size()); }
  const uint8_t* colour(int index) const override { return image_.palette[index].data(); }
  const uint8_t* Row(int y) override {
    return image_.indices.data() + static_cast<std::size_t>(y) * image_.width;
  }

 private:
  const PngIndexedImage& image_;
};

// Bytes of a word in memory order, whatever the machine's byte order: the
// first byte lowest.
uint64_t LoadWord(const uint8_t* bytes) { return LoadLittle(bytes); }
void StoreWord(uint64_t word, uint8_t* bytes) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(bytes, &word, 8);
  } else {
    for (int k = 0; k < 8; ++k) bytes[k] = static_cast<uint8_t>(word >> (8 * k));
  }
}

constexpr uint64_t kLowBits = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

// The bytes of a less those of b, each on its own (no borrow between them).
uint64_t SubtractBytes(uint64_t a, uint64_t b) {
  return ((a | kHighBits) - (b & ~kHighBits)) ^ ((a ^ ~b) & kHighBits);
}

// How many bytes of the word are not zero.
int CountNonZeroBytes(uint64_t word) {
  const uint64_t low = ~kHighBits;
  const uint64_t nonZero = (((word & low) + low) | word) & kHighBits;
  return static_cast<int>(((nonZero >> 7) * kLowBits) >> 56);
}

// How many bytes differ from the byte before them, the first counted
// against zero: about how many runs zlib's run-length strategy codes.
// `word` is eight bytes, `before` the byte before the first.
int CountChanges(uint64_t word, uint8_t before) {
  return CountNonZeroBytes(word ^ ((word << 8) | before));
}

// A packed row (led by filter type 0) given the up filter instead, each
// byte less the one above it, when that leaves fewer runs: a row like the
// one above becomes one run of zeros. `above` is the row above as packed,
// zeros above the first, and becomes this row as packed. Returns the runs
// of the row unfiltered.
std::size_t ChooseRowFilter(uint8_t* row, std::size_t stride, uint8_t* above, uint8_t* scratch) {
  const std::size_t size = stride - 1;
  uint8_t* const bytes = row + 1;
  std::size_t runsNone = 0, runsUp = 0;
  uint8_t lastNone = 0, lastUp = 0;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const uint64_t none = LoadWord(bytes + i);
    const uint64_t up = SubtractBytes(none, LoadWord(above + i));
    StoreWord(up, scratch + i);
    runsNone += CountChanges(none, lastNone);
    runsUp += CountChanges(up, lastUp);
    lastNone = static_cast<uint8_t>(none >> 56);
    lastUp = static_cast<uint8_t>(up >> 56);
  }
  for (; i < size; ++i) {
    const uint8_t up = static_cast<uint8_t>(bytes[i] - above[i]);
    scratch[i] = up;
    runsNone += bytes[i] != lastNone;
    runsUp += up != lastUp;
    lastNone = bytes[i];
    lastUp = up;
  }
  std::memcpy(above, bytes, size);
  if (runsUp < runsNone) {
    row[0] = 2;  // up
    std::memcpy(bytes, scratch, size);
  }
  return runsNone;
}

// Packs the rows a few at a time and streams them into the image data,
// each row unfiltered or, with chooseFilters, the up filter where that
// leaves fewer runs. The source packs the rows itself where it can. A row
// like the one above packs as that one did (with chooseFilters: all zeros,
// up unless it packs as zeros itself).
template <int Depth>
bool StreamRows(PngIndexedRows& rows, const uint8_t indexOf[256], std::size_t stride,
                bool chooseFilters, PngFile* file) {
  RowPacker<Depth> packer(indexOf);
  const int perPiece = static_cast<int>(std::max<std::size_t>(1, kPackedPiece / stride));
  std::vector<uint8_t> packed(stride * perPiece);
  // The row above: its indices (when it was made from them), and packed,
  // before any filter.
  const int width = rows.width();
  std::vector<uint8_t> aboveIndices(width), above(stride), scratch(stride);
  bool aboveIndicesKnown = false;
  std::size_t aboveRuns = 0;
  for (int first = 0; first < rows.height(); first += perPiece) {
    const int count = std::min(perPiece, rows.height() - first);
    const bool packedBySource =
        Depth < 8 && indexOf != nullptr &&
        rows.PackRows(first, count, Depth, indexOf, packed.data() + 1, stride);
    for (int i = 0; i < count; ++i) {
      uint8_t* const to = packed.data() + i * stride;
      to[0] = 0;
      bool likeAbove = false;
      if (packedBySource) {
        aboveIndicesKnown = false;
      } else {
        const uint8_t* indices = rows.Row(first + i);
        likeAbove = aboveIndicesKnown && std::equal(indices, indices + width, aboveIndices.data());
        if (!likeAbove) {
          std::memcpy(aboveIndices.data(), indices, width);
          packer.Pack(indices, width, to);
        }
        aboveIndicesKnown = true;
      }
      if (likeAbove) {
        if (chooseFilters) {
          to[0] = aboveRuns > 0 ? 2 : 0;  // up, or the zeros as they are
          std::memset(to + 1, 0, stride - 1);
        } else {
          std::memcpy(to + 1, above.data(), stride - 1);
        }
      } else if (chooseFilters) {
        aboveRuns = ChooseRowFilter(to, stride, above.data(), scratch.data());
      } else if (!packedBySource) {
        std::memcpy(above.data(), to + 1, stride - 1);
      }
    }
    if (!file->Stream(packed.data(), stride * count)) return false;
  }
  return true;
}

template <int Depth>
bool StreamRows(PngIndexedRows& rows, const uint8_t indexOf[256], std::size_t stride,
                PngFile* file) {
  return StreamRows<Depth>(rows, indexOf, stride, false, file);
}

bool WriteIndexed(const std::string& path, PngIndexedRows& rows, const PngPixelSize& pixelSize,
                  std::string* error) {
  FilePalette palette;
  if (!MakeFilePalette(rows, &palette)) {
    *error = "a pixel's colour is not in the palette";
    return false;
  }
  const int depth = BitDepthFor(palette.colours.size());
  const std::size_t stride = 1 + (static_cast<std::size_t>(rows.width()) * depth + 7) / 8;
  // Palette pictures compress best unfiltered, as runs of equal bytes.
  PngFile file;
  bool ok = file.Open(path) && file.Header(rows.width(), rows.height(), depth, kPalette) &&
            file.Palette(palette.colours) &&
            (pixelSize.perUnitX == 0 || file.PixelSize(pixelSize)) && file.StartImage(1, Z_RLE) &&
            file.StartStream(stride * rows.height());
  if (ok) {
    switch (depth) {
      case 1:
        ok = StreamRows<1>(rows, palette.indexOf, stride, &file);
        break;
      case 2:
        ok = StreamRows<2>(rows, palette.indexOf, stride, &file);
        break;
      case 4:
        ok = StreamRows<4>(rows, palette.indexOf, stride, &file);
        break;
      default:
        ok = StreamRows<8>(rows, palette.indexOf, stride, &file);
        break;
    }
  }
  ok = ok && file.FinishStream();
  if (!ok) *error = file.message();
  return ok;
}

// One dot of index `index`: what a frame up for longer than one frame holds
// shows again for the rest of its time.
class OneDot final : public PngIndexedRows {
 public:
  OneDot(uint8_t index, int paletteSize) : index_(index), paletteSize_(paletteSize) {}
  int width() const override { return 1; }
  int height() const override { return 1; }
  int paletteSize() const override { return paletteSize_; }
  const uint8_t* colour(int index) const override {
    (void)index;
    return nullptr;
  }
  const uint8_t* Row(int y) override {
    (void)y;
    return &index_;
  }

 private:
  uint8_t index_;
  int paletteSize_;
};

// One frame's image data.
bool WriteFrameData(PngIndexedRows& rows, int depth, PngFile* file) {
  const std::size_t stride = 1 + (static_cast<std::size_t>(rows.width()) * depth + 7) / 8;
  // Measured on recordings of sessions: the many small frames (a cursor,
  // a few characters) are smallest at level 9 and take it in no time, in a
  // window no larger than they are (the smallest is cleared and filled
  // fastest); on larger ones level 9 takes tens of times as long as zlib's
  // run-length coding, which with the up filter on the rows it suits comes
  // within a third of level 9's size.
  const std::size_t bytes = stride * rows.height();
  const bool small = bytes < kSmallFrameBytes;
  const int windowBits = bytes <= 512 ? 9 : 15;
  bool ok =
      (small ? file->StartImage(9, Z_DEFAULT_STRATEGY, windowBits) : file->StartImage(1, Z_RLE)) &&
      file->StartStream(bytes);
  if (ok) {
    switch (depth) {
      case 1:
        ok = StreamRows<1>(rows, nullptr, stride, !small, file);
        break;
      case 2:
        ok = StreamRows<2>(rows, nullptr, stride, !small, file);
        break;
      case 4:
        ok = StreamRows<4>(rows, nullptr, stride, !small, file);
        break;
      default:
        ok = StreamRows<8>(rows, nullptr, stride, !small, file);
        break;
    }
  }
  return ok && file->FinishImageData();
}

bool WriteFrames(const std::string& path, PngAnimation& animation, const PngPixelSize& pixelSize,
                 std::string* error) {
  const auto& colours = animation.palette();
  const int depth = BitDepthFor(colours.size());
  // A frame up for longer than one frame holds is followed by frames of one
  // dot for the rest of its time.
  auto pieces = [&animation](int i) {
    const int64_t delay = std::max<int64_t>(0, animation.delayMilliseconds(i));
    return std::max<int64_t>(1, (delay + kLongestFrameDelay - 1) / kLongestFrameDelay);
  };
  int64_t frames = 0;
  for (int i = 0; i < animation.frameCount(); ++i) frames += pieces(i);
  if (frames > 0x7FFFFFFF) {
    *error = "the recording is too long for an animated PNG";
    return false;
  }
  PngFile file;
  bool ok = file.Open(path) &&
            file.Header(animation.width(), animation.height(), depth, kPalette) &&
            file.AnimationControl(static_cast<int>(frames), 0) && file.Palette(colours) &&
            (pixelSize.perUnitX == 0 || file.PixelSize(pixelSize));
  for (int i = 0; ok && i < animation.frameCount(); ++i) {
    const PngAnimation::Frame frame = animation.MakeFrame(i);
    PngIndexedRows& rows = *frame.rows;
    if (i == 0 && (frame.x != 0 || frame.y != 0 || rows.width() != animation.width() ||
                   rows.height() != animation.height())) {
      *error = "the first frame does not cover the canvas";
      return false;
    }
    if (i == 1) file.FrameDataChunks();
    int64_t left = std::max<int64_t>(0, animation.delayMilliseconds(i));
    const int64_t first = std::min(left, kLongestFrameDelay);
    ok = file.FrameControl(rows.width(), rows.height(), frame.x, frame.y, first) &&
         WriteFrameData(rows, depth, &file);
    left -= first;
    if (left > 0) {
      file.FrameDataChunks();
      OneDot dot(rows.Row(0)[0], static_cast<int>(colours.size()));
      for (; ok && left > 0; left -= kLongestFrameDelay) {
        ok = file.FrameControl(1, 1, frame.x, frame.y, std::min(left, kLongestFrameDelay)) &&
             WriteFrameData(dot, depth, &file);
      }
    }
  }
  ok = ok && file.End();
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
    if (IndexColours(image, &indexed)) {
      ImageRows rows(indexed);
      PngPixelSize pixelSize;
      if (image.dotsPerInch > 0) {
        const auto perMetre = static_cast<uint32_t>(std::lround(image.dotsPerInch / 0.0254));
        pixelSize = {perMetre, perMetre, true};
      }
      return WriteIndexed(path, rows, pixelSize, error);
    }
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
  ImageRows rows(image);
  return WriteIndexed(path, rows, {}, error);
}

bool WritePng(const std::string& path, PngIndexedRows& rows, std::string* error) {
  return WritePng(path, rows, {}, error);
}

bool WriteAnimatedPng(const std::string& path, PngAnimation& animation,
                      const PngPixelSize& pixelSize, std::string* error) {
  if (animation.width() <= 0 || animation.height() <= 0 || animation.frameCount() <= 0 ||
      animation.palette().empty() || animation.palette().size() > 256) {
    *error = "no animation to write";
    return false;
  }
  return WriteFrames(path, animation, pixelSize, error);
}

bool WritePng(const std::string& path, PngIndexedRows& rows, const PngPixelSize& pixelSize,
              std::string* error) {
  if (rows.width() <= 0 || rows.height() <= 0 || rows.paletteSize() <= 0 ||
      rows.paletteSize() > 256) {
    *error = "no picture to write";
    return false;
  }
  return WriteIndexed(path, rows, pixelSize, error);
}

}  // namespace host
