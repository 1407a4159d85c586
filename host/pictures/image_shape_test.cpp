#include "host/pictures/image_shape.h"

#include <gtest/gtest.h>

#include <vector>

namespace host {
namespace {

TEST(ImageShapeTest, TheGraphIsBetweenTheFirstAndTheLastTextRow) {
  struct Case {
    int height;
    int first, count;
  };
  const Case cases[] = {
      {200, 8, 184},   // CGA, and EGA's and MCGA's 640x200: 25 rows of 8
      {350, 14, 322},  // EGA: 25 rows of 14
      {348, 14, 322},  // Hercules: the function line's 14 rows cut to 12
      {480, 16, 448},  // VGA: 30 rows of 16
      {400, 16, 368},  // a VGA's text: 25 rows of 16
      {24, 8, 8},      // three rows of 8
      {16, 0, 16},     // too low for both lines: whole
      {0, 0, 0},
  };
  for (const Case& c : cases) {
    const RowSpan rows = GraphRows(c.height);
    EXPECT_EQ(rows.first, c.first) << c.height;
    EXPECT_EQ(rows.count, c.count) << c.height;
  }
}

TEST(ImageShapeTest, ACropIsShapedAsTheWholeScreenIs) {
  struct Case {
    int width, height;
    ImageShape shape;
    int shapedWidth, shapedHeight;
    uint32_t across, down;  // pHYs
  };
  const ImageShape graph{1, false, ScreenCrop::kGraph};
  const ImageShape graphIn43{1, true, ScreenCrop::kGraph};
  const ImageShape graphZoomed{3, false, ScreenCrop::kGraph};
  const ImageShape graphZoomedIn43{2, true, ScreenCrop::kGraph};
  const Case cases[] = {
      {640, 200, {}, 640, 200, 12, 5},
      {640, 200, {1, true}, 640, 480, 1, 1},
      {640, 200, graph, 640, 184, 12, 5},
      {640, 200, graphIn43, 640, 442, 1, 1},  // 184 x 2.4, to the nearest row
      {640, 200, graphZoomed, 1920, 552, 12, 5},
      {640, 200, graphZoomedIn43, 1280, 883, 1, 1},
      {640, 350, graph, 640, 322, 48, 35},
      {640, 350, graphIn43, 640, 442, 1, 1},
      {720, 348, graph, 720, 322, 45, 29},
      {720, 348, graphIn43, 720, 500, 1, 1},
      {640, 480, graph, 640, 448, 1, 1},
      {640, 480, graphIn43, 640, 448, 1, 1},
      {720, 400, graph, 720, 368, 27, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " zoom " << c.shape.zoom
                                    << (c.shape.aspect ? " 4:3" : "")
                                    << (c.shape.crop == ScreenCrop::kGraph ? " graph" : ""));
    EXPECT_EQ(c.shape.Width(c.width), c.shapedWidth);
    const int shapedHeight = c.shape.Height(c.width, c.height);
    ASSERT_EQ(shapedHeight, c.shapedHeight);
    const PngPixelSize pixels = ScreenPixelSize(c.width, c.height, c.shape);
    EXPECT_EQ(pixels.perUnitX, c.across);
    EXPECT_EQ(pixels.perUnitY, c.down);

    // Every shaped row shows a row the crop keeps, from its first to its
    // last, never going back; FirstShapedRow finds where each begins.
    const RowSpan shown = c.shape.Shown(c.height);
    int before = shown.first;
    for (int y = 0; y < shapedHeight; ++y) {
      const int row = c.shape.SourceRow(c.height, shapedHeight, y);
      ASSERT_GE(row, before) << y;
      ASSERT_LE(row, before + 1) << y;
      if (y == 0 || row != before) {
        ASSERT_EQ(c.shape.FirstShapedRow(c.height, shapedHeight, row), y) << row;
      }
      before = row;
    }
    EXPECT_EQ(before, shown.first + shown.count - 1);
    // Rows above the crop come before its first shaped row, rows below
    // after its last.
    EXPECT_EQ(c.shape.FirstShapedRow(c.height, shapedHeight, 0), 0);
    EXPECT_EQ(c.shape.FirstShapedRow(c.height, shapedHeight, shown.first + shown.count),
              shapedHeight);
    EXPECT_EQ(c.shape.FirstShapedRow(c.height, shapedHeight, c.height), shapedHeight);
  }
}

// Rows whose every dot is the number of the row.
class NumberedRows final : public PngIndexedRows {
 public:
  NumberedRows(int width, int height) : width_(width), height_(height), row_(width) {}
  int width() const override { return width_; }
  int height() const override { return height_; }
  int paletteSize() const override { return 256; }
  const uint8_t* colour(int index) const override {
    (void)index;
    return black_;
  }
  const uint8_t* Row(int y) override {
    row_.assign(row_.size(), static_cast<uint8_t>(y));
    return row_.data();
  }

 private:
  int width_, height_;
  std::vector<uint8_t> row_;
  const uint8_t black_[3] = {0, 0, 0};
};

TEST(ImageShapeTest, ShapedRowsOfACropComeFromItsRows) {
  NumberedRows screen(8, 200);
  ShapedRows shaped(screen, ImageShape{2, false, ScreenCrop::kGraph});
  ASSERT_EQ(shaped.width(), 16);
  ASSERT_EQ(shaped.height(), 368);
  for (int y = 0; y < shaped.height(); ++y) {
    const uint8_t* row = shaped.Row(y);
    EXPECT_EQ(row[0], 8 + y / 2) << y;
    EXPECT_EQ(row[15], 8 + y / 2) << y;
  }
}

}  // namespace
}  // namespace host
