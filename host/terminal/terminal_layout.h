// Where a graphics picture goes on a terminal of character cells, and which
// of its pixels each terminal cell stands for.
//
// A picture with text on it takes one terminal column per character column
// (when the terminal has that many) and as many rows as the 4:3 shape asks
// (terminal cells taken as twice as tall as wide), at most one per 8 pixel
// rows and at most the terminal's. The terminal cells then split the
// picture's pixels as evenly as they can, with one exception: the 8 glyph
// rows of every character row that holds text fall within one terminal row,
// each terminal row holding at most one of them, as far as the rows allow;
// and on a terminal as wide as the text, every character column is a
// terminal column. A narrower one splits the columns evenly, and the texts
// are laid on its cells word by word (terminal_text.h). A picture without
// text keeps the plain 4:3 box. Every pixel belongs to exactly one terminal
// cell: nothing is left out between them, so lines stay unbroken.
#pragma once

#include <vector>

#include "host/pictures/glyph_cells.h"

namespace host {

// The edges of `cells` terminal cells over `pixels` pixels: edges[0] = 0,
// edges[cells] = pixels, strictly rising, each as near to its even share
// as the bands allow. A band (bandLength pixels from a start) is kept when
// no edge cuts it and no other band shares its cell; the edges keep as
// many bands as they can. cells is at most pixels.
std::vector<int> SplitAxis(int pixels, int cells, const std::vector<int>& bandStarts,
                           int bandLength);

// The last split an axis was given, to be handed back while its bands and
// sizes stay: the split costs a few milliseconds, a key typed far less.
struct SplitMemo {
  int pixels = -1;
  int cells = -1;
  std::vector<int> bandStarts;
  std::vector<int> edges;
};

struct TerminalLayout {
  int left = 0;  // the box's first terminal column and row
  int top = 0;
  std::vector<int> xEdges;  // columns + 1 pixel columns
  std::vector<int> yEdges;  // rows + 1 pixel rows
  int columns() const { return static_cast<int>(xEdges.size()) - 1; }
  int rows() const { return static_cast<int>(yEdges.size()) - 1; }
};

// The plain 4:3 box on a terminal of that size.
struct CellBox {
  int columns = 0;
  int rows = 0;
};
CellBox FitCellBox(int columns, int rows);

// The layout of a picture of width x height pixels with these glyphs on a
// terminal of columns x rows; the memos, when given, keep the splits.
TerminalLayout LayOutGraphics(const GlyphGrid& glyphs, int width, int height, int columns, int rows,
                              SplitMemo* columnMemo = nullptr, SplitMemo* rowMemo = nullptr);

}  // namespace host
