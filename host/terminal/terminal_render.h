// The virtual PC's screen drawn with characters for a terminal: text modes
// as their characters in the sixteen colours; graphics modes as their text
// where the dots are glyphs of the ROM font, and the rest as dots: braille
// cells (2x4 dots each) or half blocks (1x2, which console fonts have), in
// the colours of the picture, laid out as terminal_layout.h says, the texts
// as terminal_text.h says.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/cli/terminal_graphics.h"
#include "host/pictures/glyph_cells.h"
#include "host/terminal/terminal_layout.h"
#include "host/terminal/terminal_text.h"
#include "platform/scanout.h"

namespace host {

class TerminalRowWriter;

// Draws the pictures of a run one after another, working out again only
// what a change of the picture reaches: the rows of dots it changed, the
// character rows there and the terminal rows over them; the layout only when
// the rows with text or the terminal's size changed, and all of it when the
// picture's ground colour or palette did. Each frame is what
// RenderTerminalRows makes of its picture alone.
class TerminalPainter {
 public:
  // The frame of the picture on a terminal of that size, one string a row
  // as RenderTerminalRows gives them.
  const std::vector<std::string>& Paint(const platform::IndexedPicture& picture, int columns,
                                        int rows, TerminalGraphics graphics);

 private:
  void Forget();
  void PaintWhole(const platform::IndexedPicture& picture);
  void PaintChanges(const platform::IndexedPicture& picture, const std::vector<int>& changedRows);
  void LayOut();
  void LayRow(int row, std::vector<bool>* maskChanged);
  void GroundRow(int y);
  void CountColours();
  bool AllBlack() const;
  int PatchColour(int x0, int x1, int y0, int y1) const;
  void DrawBrailleCell(int x0, int x1, int y0, int y1, TerminalRowWriter* writer) const;
  void DrawBlockCell(int x0, int x1, int y0, int y1, TerminalRowWriter* writer) const;
  std::string DrawRow(int row) const;

  // The last graphics picture: its dots, palette and colour counts.
  bool dotsKnown_ = false;
  int width_ = 0;
  int height_ = 0;
  uint8_t palette_[256][3] = {};
  std::vector<uint8_t> dots_;
  std::array<int, 256> paletteCounts_{};
  // Its frame, when framed_: the terminal's size and graphics, the colours,
  // the texts found and laid, and the rows drawn.
  bool framed_ = false;
  int columns_ = 0;
  int rows_ = 0;
  TerminalGraphics graphics_ = TerminalGraphics::kBraille;
  std::array<uint8_t, 256> colours_{};  // the nearest of the sixteen
  int background_ = 0;                  // of the sixteen, the most dots'
  uint8_t groundIndex_ = 0;             // of the palette, the most dots'
  GlyphGrid glyphs_;
  SplitMemo columnMemo_;
  SplitMemo rowMemo_;
  TerminalLayout layout_;
  std::vector<int> textRows_;                 // by box row: the character row shown
  std::vector<int> shownRow_;                 // ... as texts_ has it laid
  std::vector<std::vector<TextCell>> texts_;  // by box row
  std::vector<std::vector<bool>> hidden_;     // by character row, empty for none
  std::vector<uint8_t> ground_;               // dots_, the texts shown as their ground
  std::vector<std::string> frame_;
};

// One string per terminal row, each starting from the first column and
// filling the whole width, with its own colour settings (ANSI SGR) from a
// reset on; positioning is left to the caller. Graphics go out as braille
// or blocks; a sixel picture is the caller's (terminal_sixel.h), and
// kSixel draws braille here.
std::vector<std::string> RenderTerminalRows(const platform::IndexedPicture& picture, int columns,
                                            int rows,
                                            TerminalGraphics graphics = TerminalGraphics::kBraille);

// Whether the picture shows as characters only: a text mode, or a screen
// with nothing lit.
bool IsCharacterPicture(const platform::IndexedPicture& picture);

}  // namespace host
