// Writing PNG files (zlib compresses the image data).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct PngImage {
  int width = 0;
  int height = 0;
  int channels = 3;             // 3: RGB, 1: grey
  std::vector<uint8_t> pixels;  // width * height * channels, rows top first
  int dotsPerInch = 0;          // 0: no physical size recorded
};

// A picture of palette indices, one byte a pixel.
struct PngIndexedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> indices;                 // width * height, rows top first
  std::vector<std::array<uint8_t, 3>> palette;  // RGB of each index, at most 256
};

// A picture of palette indices that is handed over a row at a time, so
// that no copy of the whole picture is needed: the writer reads every row
// twice, top first, once for the colours used (unless the source can list
// them) and once for the image data.
class PngIndexedRows {
 public:
  virtual ~PngIndexedRows() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
  // RGB of each index, at most 256.
  virtual int paletteSize() const = 0;
  virtual const uint8_t* colour(int index) const = 0;
  // Row y, width() indices, valid until the next call.
  virtual const uint8_t* Row(int y) = 0;
  // Marks used[i] for each index i the rows take, when the source can tell
  // for less than handing the rows over (the writer then reads them once
  // only); false when it cannot.
  virtual bool ListUsedIndices(bool used[256]) {
    (void)used;
    return false;
  }
  // Rows first to first + count - 1 with their indices through indexOf at
  // `depth` bits each (1, 2 or 4), the first in the high bits, padded with
  // zeros to a whole byte, as the image data holds them: each row `stride`
  // bytes after the one before, the first at to[0]. For sources that can
  // make them so for less than Row() and packing; false when it cannot.
  virtual bool PackRows(int first, int count, int depth, const uint8_t indexOf[256], uint8_t* to,
                        std::size_t stride) {
    (void)first;
    (void)count;
    (void)depth;
    (void)indexOf;
    (void)to;
    (void)stride;
    return false;
  }
};

// The pHYs chunk: pixels per unit across and down. Without a unit only
// their ratio counts, the shape of a pixel; 0 across writes no chunk.
struct PngPixelSize {
  uint32_t perUnitX = 0;
  uint32_t perUnitY = 0;
  bool perMetre = false;
};

// Writes the image to path. On failure returns false with the reason.
// Either kind of image goes out with a palette of the colours it uses, at as
// few bits a pixel as hold them, when it has at most 256 colours (every
// screen): a fraction of the bytes to filter and compress, and the same
// colours when read back. Other RGB images go out as RGB, grey ones as grey.
bool WritePng(const std::string& path, const PngImage& image, std::string* error);
bool WritePng(const std::string& path, const PngIndexedImage& image, std::string* error);
bool WritePng(const std::string& path, PngIndexedRows& rows, std::string* error);
bool WritePng(const std::string& path, PngIndexedRows& rows, const PngPixelSize& pixelSize,
              std::string* error);

// An animated PNG (APNG): frames on one canvas with one palette, each a
// rectangle that replaces what the canvas showed there, up for its delay.
// The first frame covers the whole canvas; viewers that know no animation
// show it alone. Frames are made one at a time as the writer asks.
//
// A frame holds its delay as a fraction of a second, 16 bits above and
// below: the writer gives thousandths while they fit (65.535 s), else
// hundredths, tenths or whole seconds, whichever holds the delay exactly
// (to 65,535 s), else the finest of them that fits, rounded. A frame up for
// longer is followed by frames of one dot of it, as it is, for the rest of
// its time, each up to 65,535 s.
class PngAnimation {
 public:
  struct Frame {
    int x = 0;  // the rectangle's top left on the canvas
    int y = 0;
    PngIndexedRows* rows = nullptr;  // its size and indices into palette()
  };
  virtual ~PngAnimation() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual const std::vector<std::array<uint8_t, 3>>& palette() const = 0;  // 1 to 256 colours
  virtual int frameCount() const = 0;
  // How long frame i is up, known before any frame is made.
  virtual int64_t delayMilliseconds(int i) const = 0;
  // Frame i (from 0, in order); its rows are valid, and may be read again,
  // until the next call.
  virtual Frame MakeFrame(int i) = 0;
};

// Played for ever, over and over.
bool WriteAnimatedPng(const std::string& path, PngAnimation& animation,
                      const PngPixelSize& pixelSize, std::string* error);

}  // namespace host
