#include "host/terminal/terminal_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/testing/graphics_picture.h"

namespace host {
namespace {

// Bands of `length` pixels that SplitAxis kept: no edge inside, no other
// band in the same cell.
int KeptBands(const std::vector<int>& edges, const std::vector<int>& starts, int length) {
  int kept = 0;
  for (int start : starts) {
    int cell = 0;
    while (edges[cell + 1] <= start) ++cell;
    if (start + length > edges[cell + 1]) continue;
    int others = 0;
    for (int other : starts) {
      if (other != start && other >= edges[cell] && other + length <= edges[cell + 1]) ++others;
    }
    if (others == 0) ++kept;
  }
  return kept;
}

// SplitAxis keeps every band that fits and stays nearly even.
TEST(TerminalLayoutTest, SplitAxisKeepsTheBandsThatFit) {
  struct Case {
    const char* name;
    int pixels, cells;
    std::vector<int> bands;
    int kept;
  };
  std::vector<int> everyRow;  // VGA: 30 character rows of 16 dots
  everyRow.reserve(30);
  for (int r = 0; r < 30; ++r) everyRow.push_back(r * 16);
  std::vector<int> cgaRows;
  cgaRows.reserve(25);
  for (int r = 0; r < 25; ++r) cgaRows.push_back(r * 8);
  std::vector<int> herculesText;  // text in 76 of its 90 columns
  herculesText.reserve(76);
  for (int c = 0; c < 76; ++c) herculesText.push_back(c * 8);
  const Case cases[] = {
      {"no bands", 480, 24, {}, 0},
      {"VGA labels on 24 rows", 480, 24, {0, 64, 224, 384, 448, 464}, 6},
      {"EGA labels on 30 rows", 350, 30, {0, 56, 196, 336}, 4},
      {"every VGA row on 30", 480, 30, everyRow, 30},
      {"every VGA row on 24: six lost", 480, 24, everyRow, 24},
      {"CGA rows on 25", 200, 25, cgaRows, 25},
      {"Hercules text on 80 columns", 720, 80, herculesText, 76},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int> edges = SplitAxis(c.pixels, c.cells, c.bands, 8);
    ASSERT_EQ(edges.size(), static_cast<std::size_t>(c.cells) + 1);
    EXPECT_EQ(edges.front(), 0);
    EXPECT_EQ(edges.back(), c.pixels);
    for (int j = 0; j < c.cells; ++j) EXPECT_LT(edges[j], edges[j + 1]);
    EXPECT_GE(KeptBands(edges, c.bands, 8), c.kept);
    if (c.bands.empty()) {
      for (int j = 0; j <= c.cells; ++j) EXPECT_EQ(edges[j], j * c.pixels / c.cells);
    }
  }
}

TEST(TerminalLayoutTest, EdgesMoveOnlyAsFarAsTheBandsAsk) {
  // EGA's 14-dot rows on 30 terminal rows: about 11.7 dots a row; the
  // labels' rows bend the edges near them and no further.
  const std::vector<int> edges = SplitAxis(350, 30, {0, 56, 196, 336}, 8);
  for (int j = 0; j <= 30; ++j) EXPECT_LE(std::abs(edges[j] - j * 350.0 / 30), 8.0) << j;
}

// Text takes a terminal column per character and a row per text row,
// centred; a screen without text keeps its 4:3 shape.
TEST(TerminalLayoutTest, BoxHasAColumnPerCharacter) {
  platform::IndexedPicture vga = host_testing::GraphicsPicture(640, 480, 1);
  host_testing::DrawGlyphText(&vga, 0, 0, 16, "Alt+ F=FuncEdit", 14, 1);
  const GlyphGrid text = FindGlyphCells(vga, 1);
  const GlyphGrid none = FindGlyphCells(host_testing::GraphicsPicture(640, 480, 1), 1);
  struct Case {
    const char* name;
    const GlyphGrid* grid;
    int height, columns, rows;
    int boxColumns, boxRows, left, top;
  };
  platform::IndexedPicture cga = host_testing::GraphicsPicture(640, 200, 0);
  host_testing::DrawGlyphText(&cga, 0, 24, 8, "Fcn(X) =", 15, 0);
  const GlyphGrid cgaText = FindGlyphCells(cga, 0);
  const Case cases[] = {
      {"VGA text on 80x24", &text, 480, 80, 24, 80, 24, 0, 0},
      {"VGA text on 120x40", &text, 480, 120, 40, 80, 30, 20, 5},
      {"VGA text on 60x20", &text, 480, 60, 20, 60, 20, 0, 0},
      {"CGA text on 120x40: one row per 8 dots", &cgaText, 200, 120, 40, 80, 25, 20, 7},
      {"no text on 80x24: the 4:3 box", &none, 480, 80, 24, 64, 24, 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TerminalLayout layout = LayOutGraphics(*c.grid, 640, c.height, c.columns, c.rows);
    EXPECT_EQ(layout.columns(), c.boxColumns);
    EXPECT_EQ(layout.rows(), c.boxRows);
    EXPECT_EQ(layout.left, c.left);
    EXPECT_EQ(layout.top, c.top);
  }
}

}  // namespace
}  // namespace host
