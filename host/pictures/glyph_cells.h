// The text on a graphics screen: the character cells whose dots are exactly
// a glyph of the ROM's 8x8 font, in one colour on another. The program
// draws its texts that way (the status line, the function line, the axis
// labels), so a frontend that cannot show every dot can show those cells
// as the characters they are. The editor's cursor mark (one pixel row of a
// cell lit across, under the glyph or through it) makes its cell the
// character underlined, when text of its colours stands within two cells;
// on a blank cell it is no text (a tick beside a label looks the same).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/scanout.h"

namespace host {

// The pixel rows of a character cell in a graphics mode of that many
// lines, as the BIOS counts them: 8 on 200 lines, 14 on 350 (and the
// Hercules card's 348), 16 on 480. The glyph fills the top 8 rows; the rows
// below it are ground.
int GraphicsCellHeight(int pictureHeight);

struct GlyphCell {
  // The cell's dots are a glyph that is not blank, or it is a blank between
  // two such cells of a row, in their ground (character 20h).
  bool isText = false;
  bool underline = false;  // the cursor mark
  uint8_t character = 0;
  uint8_t foreground = 0;  // palette indices of the picture
  uint8_t background = 0;
};

// The character cells of a graphics picture: 8 dots wide, cellHeight rows
// high, from the top left; a bottom row cut short by the picture's height
// still counts when its glyph rows are on the screen.
struct GlyphGrid {
  int cellHeight = 8;
  int columns = 0;
  int rows = 0;
  std::vector<GlyphCell> cells;  // row by row

  const GlyphCell& at(int column, int row) const { return cells[row * columns + column]; }
  bool anyText() const;
};

// background is the palette index of the picture's ground: a cell of two
// colours is read with that one as its ground first.
GlyphGrid FindGlyphCells(const platform::IndexedPicture& picture, uint8_t background);

// Reads character rows [firstRow, endRow) again into a grid that
// FindGlyphCells made of a picture of the same size: a row's cells depend
// on that row's dots alone.
void FindGlyphRows(const platform::IndexedPicture& picture, uint8_t background, int firstRow,
                   int endRow, GlyphGrid* grid);

}  // namespace host
