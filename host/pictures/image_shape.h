// The shape in which pictures of the screen are written: each dot as
// zoom x zoom pixels, and with aspect the rows stretched (nearest rows) so
// that the picture has the monitor's 4:3 shape, as CGA's 640x200 becomes
// 640x480. Every file records the shape of its pixels (PNG pHYs), so that
// a viewer that reads it shows the picture as the monitor did.
#pragma once

#include <cstdint>
#include <vector>

#include "host/pictures/png_file.h"

namespace host {

struct ImageShape {
  int zoom = 1;
  bool aspect = false;

  bool plain() const { return zoom == 1 && !aspect; }
  int Width(int width) const { return width * zoom; }
  int Height(int width, int height) const;
  // The picture's row and column that a pixel of the shaped one shows.
  int SourceRow(int height, int shapedHeight, int y) const;
  int SourceColumn(int x) const { return x / zoom; }
  // The first shaped row that shows picture row `row` or one below it.
  int FirstShapedRow(int height, int shapedHeight, int row) const;
};

// The pHYs of a shaped picture of a width x height screen, which the
// monitor shows as 4:3: the ratio of its pixels, in lowest terms.
PngPixelSize ScreenPixelSize(int width, int height, const ImageShape& shape);

// The rows of a picture in that shape, made from the rows of the picture
// as they are asked for.
class ShapedRows final : public PngIndexedRows {
 public:
  ShapedRows(PngIndexedRows& source, const ImageShape& shape);
  int width() const override { return width_; }
  int height() const override { return height_; }
  int paletteSize() const override { return source_.paletteSize(); }
  const uint8_t* colour(int index) const override { return source_.colour(index); }
  const uint8_t* Row(int y) override;

 private:
  PngIndexedRows& source_;
  ImageShape shape_;
  int width_;
  int height_;
  std::vector<uint8_t> row_;
  int rowFrom_ = -1;  // the source row in row_
};

}  // namespace host
