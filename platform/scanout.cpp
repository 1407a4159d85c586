#include "platform/scanout.h"

#include <algorithm>
#include <cstring>

#include "platform/machine.h"
#include "platform/render.h"
#include "platform/system_bus.h"

namespace platform {

namespace {

// The palette as words of the bytes r, g, b and a fourth that a dot's store
// may spill into the next dot.
class PackedPalette {
 public:
  explicit PackedPalette(const IndexedPicture& picture) {
    for (int i = 0; i < 256; ++i) {
      const uint8_t bytes[4] = {picture.palette[i][0], picture.palette[i][1], picture.palette[i][2],
                                0};
      std::memcpy(&packed_[i], bytes, 4);
    }
  }

  // Eight dots (dot k in byte k of `values`) as 24 bytes of RGB.
  void PutEightDots(uint8_t* rgb, uint64_t values) const {
    if (values == (values & 0xFF) * kEveryByte) {
      // One colour: three words of it repeated.
      uint8_t run[24];
      for (int k = 0; k < 8; ++k) std::memcpy(run + 3 * k, &packed_[values & 0xFF], 3);
      std::memcpy(rgb, run, sizeof run);
      return;
    }
    // Each dot's four-byte store spills one byte into the next dot, which
    // the next store overwrites; the last dot stores three bytes.
    for (int k = 0; k < 7; ++k) std::memcpy(rgb + 3 * k, &packed_[(values >> (8 * k)) & 0xFF], 4);
    std::memcpy(rgb + 21, &packed_[values >> 56], 3);
  }

  void PutDot(uint8_t* rgb, uint8_t index) const { std::memcpy(rgb, &packed_[index], 3); }

 private:
  uint32_t packed_[256];
};

}  // namespace

IndexedPicture ScanOutIndexed(const Machine& machine) {
  IndexedPicture picture;
  machine.bus().ScanOut(&picture);
  return picture;
}

PictureRows::PictureRows(const Machine& machine) : machine_(machine) {
  machine.bus().DescribePicture(&format_);
  band_.resize(static_cast<std::size_t>(format_.width) * kBandRows);
}

const uint8_t* PictureRows::Row(int y) {
  if (y < bandFirst_ || y >= bandFirst_ + bandCount_) {
    bandFirst_ = y - y % kBandRows;
    bandCount_ = std::min(kBandRows, format_.height - bandFirst_);
    machine_.bus().ScanOutRows(PictureBand{bandFirst_, bandCount_, format_.width, band_.data()});
  }
  return band_.data() + static_cast<std::size_t>(y - bandFirst_) * format_.width;
}

bool PictureRows::ListUsedIndices(bool used[256]) const {
  return machine_.bus().ListUsedIndices(used);
}

bool PictureRows::PackRows(int first, int count, int depth, const uint8_t indexOf[256], uint8_t* to,
                           std::size_t stride) const {
  return machine_.bus().PackRows(first, count, depth, indexOf, to, stride);
}

Picture ToRgb(const IndexedPicture& indexed) {
  Picture picture;
  picture.width = indexed.width;
  picture.height = indexed.height;
  picture.textColumns = indexed.textColumns;
  picture.textRows = indexed.textRows;
  picture.cells = indexed.cells;
  const std::size_t dots = indexed.dots.size();
  picture.rgb.resize(dots * 3);
  const PackedPalette palette(indexed);
  const uint8_t* from = indexed.dots.data();
  uint8_t* to = picture.rgb.data();
  std::size_t i = 0;
  for (; i + 8 <= dots; i += 8) palette.PutEightDots(to + 3 * i, LoadEightDots(from + i));
  for (; i < dots; ++i) palette.PutDot(to + 3 * i, from[i]);
  return picture;
}

Picture ScanOut(const Machine& machine) { return ToRgb(ScanOutIndexed(machine)); }

uint64_t PictureChangeCount(const Machine& machine) { return machine.bus().changeCount(); }

bool ListChangedRows(const Machine& machine, uint64_t since, uint8_t* rows) {
  return machine.bus().ListChangedRows(since, rows);
}

void DescribePicture(const Machine& machine, PictureFormat* format) {
  machine.bus().DescribePicture(format);
}

void ScanOutRows(const Machine& machine, const PictureBand& band) {
  machine.bus().ScanOutRows(band);
}

}  // namespace platform
