// The picture that the adapter in use shows, as RGB, one pixel per dot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class Machine;

// One character cell of a text screen as it is shown: the colours are those
// the dots of the glyph and of the ground have on the display.
struct PictureCell {
  uint8_t character = 0;
  uint8_t glyphRgb[3] = {0, 0, 0};
  uint8_t groundRgb[3] = {0, 0, 0};
  bool underline = false;
};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3 bytes, rows top first
  // A text mode also gives its cells, row by row, so that a frontend can
  // show them as characters; graphics modes leave them empty.
  int textColumns = 0;
  int textRows = 0;
  std::vector<PictureCell> cells;
};

// The size and palette of a picture of palette indices: every card shows at
// most 16 colours at a time (256 in mode 19).
struct PictureFormat {
  int width = 0;
  int height = 0;
  uint8_t palette[256][3] = {};  // RGB of each index
  int paletteSize = 0;           // indices below this one are in use
};

// The same picture as palette indices, one byte a dot, so that a PNG can be
// written from it without the RGB picture's three bytes a dot.
struct IndexedPicture : PictureFormat {
  std::vector<uint8_t> dots;  // width * height palette indices, rows top first
  // As in Picture.
  int textColumns = 0;
  int textRows = 0;
  std::vector<PictureCell> cells;
};

// Rows first to first + count - 1 of a picture, each `width` palette
// indices, one after another at dots.
struct PictureBand {
  int first = 0;
  int count = 0;
  int width = 0;
  uint8_t* dots = nullptr;
  uint8_t* Row(int y) const { return dots + static_cast<std::size_t>(y - first) * width; }
};

// Text modes from the character/attribute cells with the adapter's font
// (8x8 CGA/MCGA, 8x14 EGA, 9x16 VGA, 9x14 MDA/Hercules) and the 16-colour
// palette (blink shown as bright background off); mode 6 in the
// colour-select foreground on black; modes 13 to 18 from the four planes
// through the palette; Hercules graphics 720x348 from its four banks. A
// machine with no adapter shows a black 640x400 picture.
Picture ScanOut(const Machine& machine);
IndexedPicture ScanOutIndexed(const Machine& machine);

// The same picture made a band of rows at a time, as they are asked for, so
// that what takes it row by row (a PNG file) needs no copy of the whole
// screen. The machine must not change while it is read.
class PictureRows {
 public:
  explicit PictureRows(const Machine& machine);

  const PictureFormat& format() const { return format_; }
  // Row y of the picture, format().width palette indices, valid until the
  // next call. Rows asked for in order are made a band at a time.
  const uint8_t* Row(int y);
  // Marks used[i] for each palette index i that the dots take, when the
  // card in use can tell without the rows; false when only the rows tell.
  bool ListUsedIndices(bool used[256]) const;
  // Rows as a PNG file holds them (DisplayCard::PackRows), when the card in
  // use can make them straight from video memory; false when it cannot.
  bool PackRows(int first, int count, int depth, const uint8_t indexOf[256], uint8_t* to,
                std::size_t stride) const;

  static constexpr int kBandRows = 16;

 private:
  const Machine& machine_;
  PictureFormat format_;
  std::vector<uint8_t> band_;
  int bandFirst_ = 0;
  int bandCount_ = 0;
};
// The RGB picture of an indexed one.
Picture ToRgb(const IndexedPicture& indexed);

// Grows whenever video memory, a register that changes the picture, or the
// palette changes; a frontend redraws only when it moved.
uint64_t PictureChangeCount(const Machine& machine);

// Sets rows[y] for each row y of the picture that may show something else
// than it did when PictureChangeCount was `since`, and leaves the other
// rows alone; false when the card in use cannot tell which rows (then any
// may, and the picture's size and palette may be new too). What it tells
// is what memory writes changed, so that a recording scans only those rows.
bool ListChangedRows(const Machine& machine, uint64_t since, uint8_t* rows);

// The picture's size and palette, and rows band.first to band.first +
// band.count - 1 of it into band.
void DescribePicture(const Machine& machine, PictureFormat* format);
void ScanOutRows(const Machine& machine, const PictureBand& band);

}  // namespace platform
