#include "host/pictures/glyph_cells.h"

#include <gtest/gtest.h>

#include <string>

#include "host/testing/graphics_picture.h"

namespace host {
namespace {

using host_testing::DrawGlyphText;
using host_testing::GraphicsPicture;
using host_testing::SetDot;

constexpr uint8_t kBlue = 1;
constexpr uint8_t kYellow = 14;

// The characters of row `row`, '.' where a cell is no text.
std::string RowText(const GlyphGrid& grid, int row) {
  std::string text;
  for (int c = 0; c < grid.columns; ++c) {
    const GlyphCell& cell = grid.at(c, row);
    text += cell.isText ? static_cast<char>(cell.character) : '.';
  }
  return text;
}

TEST(GlyphCellsTest, CellHeightsAreTheBiosOnes) {
  EXPECT_EQ(GraphicsCellHeight(200), 8);
  EXPECT_EQ(GraphicsCellHeight(348), 14);
  EXPECT_EQ(GraphicsCellHeight(350), 14);
  EXPECT_EQ(GraphicsCellHeight(480), 16);
}

// Text drawn with the ROM font is found, with its colours and its blanks, at
// each cell height.
TEST(GlyphCellsTest, FindsRomFontTextWithItsColours) {
  struct Case {
    int width, height, cellHeight;
  };
  for (const Case& c : {Case{640, 480, 16}, Case{640, 350, 14}, Case{640, 200, 8}}) {
    SCOPED_TRACE(c.height);
    platform::IndexedPicture picture = GraphicsPicture(c.width, c.height, kBlue);
    DrawGlyphText(&picture, 0, 0, c.cellHeight, "Fcn(X) = x^2", kYellow, kBlue);
    DrawGlyphText(&picture, 20, 3, c.cellHeight, "-10", kYellow, kBlue);
    const GlyphGrid grid = FindGlyphCells(picture, kBlue);
    ASSERT_EQ(grid.cellHeight, c.cellHeight);
    ASSERT_EQ(grid.columns, 80);
    const std::string row0 = RowText(grid, 0);
    EXPECT_EQ(row0.substr(0, 14), "Fcn(X) = x^2..");
    EXPECT_EQ(RowText(grid, 3).substr(19, 5), ".-10.");
    EXPECT_TRUE(grid.anyText());
    const GlyphCell& f = grid.at(0, 0);
    EXPECT_EQ(f.foreground, kYellow);
    EXPECT_EQ(f.background, kBlue);
    // The blank between words is the text's own.
    EXPECT_EQ(grid.at(6, 0).background, kBlue);
  }
}

TEST(GlyphCellsTest, ADotTooManyOrAThirdColourIsNoText) {
  platform::IndexedPicture picture = GraphicsPicture(640, 350, kBlue);
  DrawGlyphText(&picture, 0, 0, 14, "ABCD", kYellow, kBlue);
  SetDot(&picture, 8 + 3, 10, kYellow);  // under the B's glyph rows
  SetDot(&picture, 16 + 0, 0, 4);        // a red dot in the C's cell
  const GlyphGrid grid = FindGlyphCells(picture, kBlue);
  EXPECT_EQ(RowText(grid, 0).substr(0, 5), "A..D.");
}

TEST(GlyphCellsTest, LitOnDarkAndDarkOnLitAreBothText) {
  // Mode 6 and Hercules draw lit glyph dots on a dark ground; a cell in
  // the other colours reads the same.
  platform::IndexedPicture picture = GraphicsPicture(720, 348, 0);
  DrawGlyphText(&picture, 2, 24, 14, "Hi", 15, 0);  // the last row, cut to 12 dot rows
  DrawGlyphText(&picture, 2, 0, 14, "Lo", 0, 15);
  const GlyphGrid grid = FindGlyphCells(picture, 0);
  ASSERT_EQ(grid.rows, 25);
  EXPECT_EQ(RowText(grid, 24).substr(0, 5), "..Hi.");
  EXPECT_EQ(RowText(grid, 0).substr(0, 5), "..Lo.");
  EXPECT_EQ(grid.at(2, 0).foreground, 0);
  EXPECT_EQ(grid.at(2, 0).background, 15);
}

// The editor's cursor mark: the cell's eight dots lit on one pixel row,
// under the glyph (3 rows above the cell's end) or on its last row in
// mode 6, put there while the editor waits for a key.
TEST(GlyphCellsTest, TheCursorMarkUnderlinesItsCharacter) {
  struct Case {
    int height, cellHeight, markRow;
    char blankCursor;  // what a mark on a blank cell reads as: no text
  };
  const Case cases[] = {
      {480, 16, 12, '.'},
      {350, 14, 10, '.'},
      {200, 8, 4, '.'},  // through the glyph's rows
      {200, 8, 7, '_'},  // on a blank, the underscore's glyph, and so is the line alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.height) + " " + std::to_string(c.markRow));
    platform::IndexedPicture picture = GraphicsPicture(640, c.height, kBlue);
    DrawGlyphText(&picture, 0, 2, c.cellHeight, "Fcn(X) = (x^2", kYellow, kBlue);
    auto mark = [&](int column) {
      for (int x = 0; x < 8; ++x)
        SetDot(&picture, column * 8 + x, 2 * c.cellHeight + c.markRow, kYellow);
    };
    mark(9);   // under the (
    mark(13);  // after the text
    mark(40);  // a line across a cell far from any text
    const GlyphGrid grid = FindGlyphCells(picture, kBlue);
    EXPECT_EQ(RowText(grid, 2).substr(0, 14), "Fcn(X) = (x^2" + std::string(1, c.blankCursor));
    if (c.blankCursor == '.') {
      EXPECT_EQ(RowText(grid, 2)[40], '.') << "a line alone is no text";
    }
    EXPECT_TRUE(grid.at(9, 2).underline);
    EXPECT_EQ(grid.at(9, 2).character, '(');
    EXPECT_EQ(grid.at(9, 2).foreground, kYellow);
    EXPECT_FALSE(grid.at(10, 2).underline);
    EXPECT_FALSE(grid.at(13, 2).underline);
  }
}

TEST(GlyphCellsTest, ARowReadAgainIsAsTheWholePictureRead) {
  platform::IndexedPicture picture = GraphicsPicture(640, 350, kBlue);
  DrawGlyphText(&picture, 0, 0, 14, "Alt+ F=FuncEdit", kYellow, kBlue);
  DrawGlyphText(&picture, 0, 24, 14, "Fcn(X) = x", kYellow, kBlue);
  GlyphGrid grid = FindGlyphCells(picture, kBlue);
  DrawGlyphText(&picture, 10, 24, 14, "^2 + 1", kYellow, kBlue);
  DrawGlyphText(&picture, 0, 0, 14, "Operator Set:", kYellow, kBlue);
  FindGlyphRows(picture, kBlue, 24, 25, &grid);
  EXPECT_EQ(RowText(grid, 24).substr(0, 17), "Fcn(X) = x^2 + 1.");
  EXPECT_EQ(RowText(grid, 0).substr(0, 16), "Alt+ F=FuncEdit.") << "not read again";
  FindGlyphRows(picture, kBlue, 0, 1, &grid);
  const GlyphGrid whole = FindGlyphCells(picture, kBlue);
  for (int r = 0; r < grid.rows; ++r) EXPECT_EQ(RowText(grid, r), RowText(whole, r)) << r;
}

TEST(GlyphCellsTest, APlainScreenHasNoText) {
  platform::IndexedPicture picture = GraphicsPicture(640, 480, kBlue);
  for (int x = 0; x < 640; x += 2) SetDot(&picture, x, 229, kYellow);  // a dotted axis
  EXPECT_FALSE(FindGlyphCells(picture, kBlue).anyText());
}

}  // namespace
}  // namespace host
