#include "host/pictures/image_shape.h"

#include <cstring>
#include <numeric>

namespace host {

int ImageShape::Height(int width, int height) const {
  if (!aspect) return height * zoom;
  // 4:3 from the shaped width, to the nearest row.
  return (width * zoom * 3 + 2) / 4;
}

int ImageShape::SourceRow(int height, int shapedHeight, int y) const {
  if (!aspect) return y / zoom;
  // The row whose middle is nearest the middle of shaped row y.
  const int64_t row = (2 * int64_t{y} + 1) * height / (2 * int64_t{shapedHeight});
  return static_cast<int>(row < height ? row : height - 1);
}

int ImageShape::FirstShapedRow(int height, int shapedHeight, int row) const {
  if (!aspect) return row * zoom;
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
  // pixels a unit across for every 4h down.
  const int64_t across = 3 * int64_t{shape.Width(width)};
  const int64_t down = 4 * int64_t{shape.Height(width, height)};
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
