/*
 * Draws texts into a 640x480 picture, finds their glyph cells again and compares the terminal row
 * laid from them with an expected string, one character a cell. Laid takes each layout case down
 * this path and can also hand back which character columns the shown texts hide. The choice of a
 * character row for each terminal row is tested apart, on a layout with edges set by hand.
 */
#include "host/terminal/terminal_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/testing/graphics_picture.h"

namespace host {
namespace {

constexpr uint8_t kBlue = 1;
constexpr uint8_t kYellow = 14;

// A text of a VGA screen at its character column and row.
struct Placed {
  // Counted in cells of 8 x 16 dots: columns 0 to 79 and rows 0 to 29 on this screen.
  int column;
  int row;
  std::string text;
};

// The terminal row of `columns` cells that character row `row` makes, as
// plain text: '.' where a cell shows dots, '_' under the cursor mark's
// character, and the marks as < and >.
std::string Laid(const std::vector<Placed>& texts, int row, int columns, int cursorColumn = -1,
                 std::string* hiddenColumns = nullptr) {
  platform::IndexedPicture picture = host_testing::GraphicsPicture(640, 480, kBlue);
  for (const Placed& p : texts) {
    host_testing::DrawGlyphText(&picture, p.column, p.row, 16, p.text, kYellow, kBlue);
  }
  if (cursorColumn >= 0) {
    for (int x = 0; x < 8; ++x)
      host_testing::SetDot(&picture, cursorColumn * 8 + x, row * 16 + 12, kYellow);
  }
  const GlyphGrid glyphs = FindGlyphCells(picture, kBlue);
  std::vector<int> edges(columns + 1);
  // Cell widths may differ by a dot: at 30 columns the edges begin 0, 21, 42, 64, and the last is
  // exactly 640.
  for (int k = 0; k <= columns; ++k) edges[k] = k * 640 / columns;
  std::vector<TextCell> cells;
  std::vector<bool> hidden;
  LayTextRow(glyphs, row, edges, &cells, &hidden);
  std::string out;
  for (const TextCell& cell : cells) {
    if (!cell.shown) {
      out += '.';
    } else if (cell.character == kCutAfterMark) {
      out += '>';
    } else if (cell.character == kCutBeforeMark) {
      out += '<';
    } else {
      out += cell.underline ? '_' : static_cast<char>(cell.character);
    }
  }
  if (hiddenColumns != nullptr) {
    hiddenColumns->clear();
    for (bool h : hidden) *hiddenColumns += h ? 'h' : '.';
  }
  return out;
}

const char kStatus[] =
    "Alt+ F=FuncEdit P=Plot S=Scale L=coLor C=Clear O=Output M=Mode H=Help Q=Quit";

TEST(TerminalTextTest, TextsAreLaidWholeAtTheirPlaceOrCutWithAMark) {
  struct Case {
    const char* name;
    std::vector<Placed> texts;
    int columns;
    int cursor;  // the column of the cursor mark, or -1
    std::string laid;
  };
  // At 40 columns a terminal cell covers two characters, so the label at 20 begins in cell 10; the
  // one at 78 would begin in 39 but needs two cells, so it moves back to 38. At 20 columns the
  // label at 25 would begin in cell 6, inside the -10 in cells 5 to 7, and lands in 9, after a
  // blank.
  const Case cases[] = {
      {"as wide as the screen: every character at its own column, the blanks between too",
       {{0, 0, "Fcn(X) = x"}, {30, 0, "-10"}},
       80,
       -1,
       "Fcn(X) = x" + std::string(20, ' ') + "-10" + std::string(47, '.')},
      {"the status line cut after a word",
       {{0, 0, kStatus}},
       60,
       -1,
       "Alt+ F=FuncEdit P=Plot S=Scale L=coLor C=Clear O=Output >..."},
      {"labels at the column where they begin",
       {{4, 0, "10"}, {20, 0, "-10"}, {40, 0, "0"}, {78, 0, "10"}},
       40,
       -1,
       "..10......-10.......0.................10"},
      {"a label pushed on by the one before",
       {{20, 0, "-10"}, {25, 0, "0"}},
       20,
       -1,
       ".....-10.0.........."},
      {"a label with no room left is dots",
       {{74, 0, "-1"}, {78, 0, "25"}},
       40,
       -1,
       std::string(37, '.') + "-1."},
      {"a formula of one word cut after a name or number",
       {{0, 0, "Fcn(X) = (x/2)+Sin(x)*Exp(x/10)+Cos(x)^2"}},
       30,
       -1,
       "Fcn(X) = (x/2)+Sin(x)*Exp(x/>."},
      {"never between a minus and its number",
       {{0, 0, "Fcn(X) = x*-10.25+(3*x)^2+1"}},
       14,
       -1,
       "Fcn(X) = x*>.."},
      {"the cursor kept in view",
       {{0, 0, "Fcn(X) = x^2 + 3*x - 4 + Sin(x) + Cos(x)"}},
       30,
       38,
       "< + 3*x - 4 + Sin(x) + Cos(_)."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Laid(c.texts, 0, c.columns, c.cursor), c.laid) << c.name;
  }
}

TEST(TerminalTextTest, ACutTextHidesAllItsCellsAndADottedOneNone) {
  std::string hidden;
  Laid({{0, 0, kStatus}}, 0, 40, -1, &hidden);
  // The status line has 76 characters; those past the cut are hidden too, since the mark stands
  // for them.
  EXPECT_EQ(hidden, std::string(76, 'h') + std::string(4, '.'));
  Laid({{74, 0, "-1"}, {78, 0, "25"}}, 0, 40, -1, &hidden);
  // The label at 78 needs two cells and has only cell 39, so its columns stay unhidden and their
  // dots are drawn.
  EXPECT_EQ(hidden, std::string(74, '.') + "hh....");
}

TEST(TerminalTextTest, ATerminalRowShowsTheTextOfOneCharacterRow) {
  platform::IndexedPicture picture = host_testing::GraphicsPicture(640, 480, kBlue);
  host_testing::DrawGlyphText(&picture, 0, 0, 16, "Alt+ F=FuncEdit", kYellow, kBlue);
  host_testing::DrawGlyphText(&picture, 4, 1, 16, "10", kYellow, kBlue);
  host_testing::DrawGlyphText(&picture, 4, 5, 16, "0", kYellow, kBlue);
  host_testing::DrawGlyphText(&picture, 0, 29, 16, "Fcn(X) = x", kYellow, kBlue);
  const GlyphGrid glyphs = FindGlyphCells(picture, kBlue);
  TerminalLayout layout;
  for (int x = 0; x <= 640; x += 8) layout.xEdges.push_back(x);
  // Rows 0 and 1 in one terminal row: the one with more text shows.
  layout.yEdges = {0, 40, 100, 470, 480};
  // Character row 5 takes dot rows 80 to 87, within 40 to 100. Row 29's glyphs take 464 to 471, so
  // neither of the last two terminal rows holds them whole.
  EXPECT_EQ(TextRowsOf(glyphs, layout), (std::vector<int>{0, 5, -1, -1}))
      << "the function line's glyphs are cut by the edge at 470";
}

}  // namespace
}  // namespace host
