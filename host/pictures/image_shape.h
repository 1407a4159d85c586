// The shape in which pictures of the screen are written: each dot as
// zoom x zoom pixels, and with aspect the rows stretched (nearest rows) so
// that the picture has the monitor's 4:3 shape, as CGA's 640x200 becomes
// 640x480; with crop, only the graph's rows. Every file records the shape
// of its pixels (PNG pHYs), so that a viewer that reads it shows the
// picture as the monitor did.
#pragma once

#include <cstdint>
#include <vector>

#include "host/pictures/png_file.h"
#include "host/pictures/screen_crop.h"

namespace host {

// Rows first to first + count - 1 of a screen.
struct RowSpan {
  int first = 0;
  int count = 0;
};

// The rows of a screen `height` pixels high that a picture cropped to the
// graph shows: those between the program's status line (its first text row)
// and its function line (its last). Text rows are 8 pixels high on 200
// lines, 14 on 350 and on the Hercules card's 348 (whose last row is cut
// short), 16 on 400 and 480: 8 to 191 of 200, 14 to 335 of 350 and 348, 16
// to 463 of 480. A text screen loses its first and last rows the same way
// (16 to 383 of the 400 of a VGA's). A screen too low for the two rows is
// shown whole.
RowSpan GraphRows(int height);

// Every function takes the screen's own width and height; the shaped
// picture shows the rows the crop keeps, and its rows and columns are
// counted from its top left.
struct ImageShape {
  int zoom = 1;
  bool aspect = false;
  ScreenCrop crop = ScreenCrop::kScreen;

  bool plain() const { return zoom == 1 && !aspect && crop == ScreenCrop::kScreen; }
  // The screen's rows that the picture shows.
  RowSpan Shown(int height) const;
  int Width(int width) const { return width * zoom; }
  // The shown rows zoomed; with aspect, stretched as the whole screen is to
  // 4:3.
  int Height(int width, int height) const;
  // The screen's row and column that a pixel of the shaped picture shows.
  int SourceRow(int height, int shapedHeight, int y) const;
  int SourceColumn(int x) const { return x / zoom; }
  // The first shaped row that shows screen row `row` or one below it
  // (shapedHeight when none does).
  int FirstShapedRow(int height, int shapedHeight, int row) const;
};

// The pHYs of a shaped picture of a width x height screen, which the
// monitor shows as 4:3: the ratio of its pixels, in lowest terms. A crop
// keeps the shape of the whole screen's pixels.
PngPixelSize ScreenPixelSize(int width, int height, const ImageShape& shape);

// The rows of a picture in that shape, made from the rows of the whole
// screen as they are asked for.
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
