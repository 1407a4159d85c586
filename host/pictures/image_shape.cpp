#include "host/pictures/image_shape.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace host {
namespace {

// The pixel rows of a text row, as the BIOS gives the program its
// character height: 8 on 200 lines, 14 on 350 (and 348), 16 on 400 and 480.
int TextRowHeight(int height) {
  if (height >= 400) return 16;
  if (height >= 348) return 14;
  return 8;
}

// A text row cut short by the bottom of the screen is there while its
// glyph's rows are.
constexpr int kGlyphRows = 8;

}  // namespace

RowSpan GraphRows(int height) {
  const int rowHeight = TextRowHeight(height);
  const int textRows = height / rowHeight + (height % rowHeight >= kGlyphRows ? 1 : 0);
  const int functionLine = (textRows - 1) * rowHeight;
  if (functionLine <= rowHeight) return {0, height};
  return {rowHeight, functionLine - rowHeight};
}

RowSpan ImageShape::Shown(int height) const {
  return crop == ScreenCrop::kGraph ? GraphRows(height) : RowSpan{0, height};
}

int ImageShape::Height(int width, int height) const {
  const RowSpan shown = Shown(height);
  if (!aspect) return shown.count * zoom;
  // 4:3 from the shaped width, to the nearest row.
  const int whole = (width * zoom * 3 + 2) / 4;
  if (shown.count == height) return whole;
  // Part of it, stretched as much, to the nearest row.
  return static_cast<int>((2 * int64_t{shown.count} * whole + height) / (2 * int64_t{height}));
}

int ImageShape::SourceRow(int height, int shapedHeight, int y) const {
  const RowSpan shown = Shown(height);
  if (!aspect) return shown.first + y / zoom;
  // The row whose middle is nearest the middle of shaped row y.
  const int64_t row = (2 * int64_t{y} + 1) * shown.count / (2 * int64_t{shapedHeight});
  return shown.first + static_cast<int>(row < shown.count ? row : shown.count - 1);
}

int ImageShape::FirstShapedRow(int height, int shapedHeight, int row) const {
  if (!aspect) return std::clamp((row - Shown(height).first) * zoom, 0, shapedHeight);
  // SourceRow only grows with y: the first y that reaches row.
  int low = 0, high = shapedHeight;
  while (low < high) {
    const int middle = (low + high) / 2;
    if (SourceRow(height, shapedHeight, middle) >= row) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

PngPixelSize ScreenPixelSize(int width, int height, const ImageShape& shape) {
  // A w x h picture shown as 4:3 has pixels 4/w wide and 3/h high: 3w
  // pixels a unit across for every 4h down, the whole screen's also for a
  // part of it.
  ImageShape whole = shape;
  whole.crop = ScreenCrop::kScreen;
  const int64_t across = 3 * int64_t{whole.Width(width)};
  const int64_t down = 4 * int64_t{whole.Height(width, height)};
  if (across <= 0 || down <= 0) return {};
  const int64_t common = std::gcd(across, down);
  return {static_cast<uint32_t>(across / common), static_cast<uint32_t>(down / common), false};
}

ShapedRows::ShapedRows(PngIndexedRows& source, const ImageShape& shape)
    : source_(source),
      shape_(shape),
      width_(shape.Width(source.width())),
      height_(shape.Height(source.width(), source.height())),
      row_(static_cast<std::size_t>(width_)) {}

const uint8_t* ShapedRows::Row(int y) {
  const int from = shape_.SourceRow(source_.height(), height_, y);
  if (shape_.zoom == 1) return source_.Row(from);
  if (from != rowFrom_) {
    const uint8_t* dots = source_.Row(from);
    uint8_t* to = row_.data();
    for (int x = 0; x < source_.width(); ++x, to += shape_.zoom) {
      std::memset(to, dots[x], static_cast<std::size_t>(shape_.zoom));
    }
    rowFrom_ = from;
  }
  return row_.data();
}

}  // namespace host
