// The texts of a graphics screen laid on the terminal's cells, so that
// nothing shows as text that is not on the screen.
//
// Each terminal row of the box shows the text of at most one character row:
// one whose 8 glyph rows lie within it (of two or more, the one with the
// most text cells). A row as wide as the text shows every character on its
// own cell. On a narrower one the row's texts (runs of words with single
// blanks between them; two blanks or more, or a cell that is no text, part
// them) are laid one after another, each whole at the terminal column where
// it begins on the screen or as near after it as the texts before it allow.
// A text too long for the room left shows the words that fit, cut at a
// blank with a mark for what is left out (» after, « before); a word too
// long even alone is cut between a name or number and what follows it,
// never inside one nor between a minus and its number. Where the cursor
// mark stands, the cut keeps it in view. A text that cannot show even one
// word, or a one-word label that does not fit whole, shows as dots.
//
// Cells of a text shown count as the text's ground for the dots around it:
// the characters stand for them.
#pragma once

#include <cstdint>
#include <vector>

#include "host/pictures/glyph_cells.h"
#include "host/terminal/terminal_layout.h"

namespace host {

// What a terminal cell of the box shows when it shows a character.
struct TextCell {
  bool shown = false;  // else the cell's dots
  bool underline = false;
  uint8_t character = 0;   // CP437
  uint8_t foreground = 0;  // palette indices of the picture
  uint8_t background = 0;
};

// The marks for the part of a text left out (CP437 codes).
constexpr uint8_t kCutAfterMark = 0xAF;   // »
constexpr uint8_t kCutBeforeMark = 0xAE;  // «

// For each terminal row of the layout's box, the character row whose text
// it shows, or -1.
std::vector<int> TextRowsOf(const GlyphGrid& glyphs, const TerminalLayout& layout);

// Character row `row` laid on a terminal row of xEdges.size() - 1 columns:
// cells gets one entry a column; hidden, one a character column, true where
// the cell belongs to a text shown (whole or cut).
void LayTextRow(const GlyphGrid& glyphs, int row, const std::vector<int>& xEdges,
                std::vector<TextCell>* cells, std::vector<bool>* hidden);

}  // namespace host
