#include "host/pictures/glyph_cells.h"

#include <algorithm>
#include <unordered_map>

#include "platform/fonts.h"

namespace host {
namespace {

constexpr int kGlyphRows = 8;
// The ROM font at F000:FA6E holds codes 0 to 127.
constexpr int kRomGlyphs = 128;

uint64_t PatternOf(const uint8_t rows[kGlyphRows]) {
  uint64_t pattern = 0;
  for (int r = 0; r < kGlyphRows; ++r) pattern = (pattern << 8) | rows[r];
  return pattern;
}

bool Printable(int code) { return code >= 0x20 && code < 0x7F; }

// Each glyph's eight rows as one word. Where two codes share a glyph, the
// printable one is kept, so that text reads as the characters typed.
struct GlyphTables {
  std::unordered_map<uint64_t, uint8_t> codes;
  // With glyph row r left out (as the cursor mark covers it): the code
  // whose other seven rows these are, or kAmbiguous when two printable
  // ones share them.
  std::unordered_map<uint64_t, uint8_t> withoutRow[kGlyphRows];
};
constexpr uint8_t kAmbiguous = 0xFF;

uint64_t RowMask(int r) { return uint64_t{0xFF} << (8 * (kGlyphRows - 1 - r)); }

const GlyphTables& Tables() {
  static const GlyphTables tables = [] {
    GlyphTables t;
    for (int code = 0; code < kRomGlyphs; ++code) {
      const uint64_t pattern = PatternOf(&platform::kFont8x8[code * kGlyphRows]);
      if (pattern == 0) continue;  // a blank cell is no text
      auto [at, added] = t.codes.emplace(pattern, static_cast<uint8_t>(code));
      if (!added && !Printable(at->second) && Printable(code))
        at->second = static_cast<uint8_t>(code);
      if (!Printable(code)) continue;
      for (int r = 0; r < kGlyphRows; ++r) {
        const uint64_t rest = pattern & ~RowMask(r);
        if (rest == 0) continue;
        auto [other, fresh] = t.withoutRow[r].emplace(rest, static_cast<uint8_t>(code));
        if (!fresh && other->second != code) other->second = kAmbiguous;
      }
    }
    return t;
  }();
  return tables;
}

// The cell read as a glyph in foreground on background: every dot is one of
// the two, and the rows under the glyph are ground but for one lit across,
// the cursor mark; or the mark lies across a glyph row.
bool ReadCell(const platform::IndexedPicture& picture, int x0, int y0, int rows, uint8_t foreground,
              uint8_t background, GlyphCell* cell) {
  uint8_t glyph[kGlyphRows] = {};
  bool markBelow = false;
  for (int r = 0; r < rows; ++r) {
    const uint8_t* dots = &picture.dots[static_cast<std::size_t>(y0 + r) * picture.width + x0];
    uint8_t bits = 0;
    for (int x = 0; x < 8; ++x) {
      if (dots[x] == foreground) bits |= static_cast<uint8_t>(0x80 >> x);
    }
    if (r < kGlyphRows) {
      glyph[r] = bits;
    } else if (bits != 0) {
      if (bits != 0xFF || markBelow) return false;
      markBelow = true;
    }
  }
  const GlyphTables& tables = Tables();
  const uint64_t pattern = PatternOf(glyph);
  int code = -1;
  bool underline = markBelow;
  if (auto found = tables.codes.find(pattern); found != tables.codes.end()) {
    code = found->second;
  } else if (!markBelow) {
    // The mark across one of the glyph's rows.
    for (int r = 0; r < kGlyphRows && code < 0; ++r) {
      if (glyph[r] != 0xFF) continue;
      auto at = tables.withoutRow[r].find(pattern & ~RowMask(r));
      if (at != tables.withoutRow[r].end() && at->second != kAmbiguous) code = at->second;
      underline = code >= 0;
    }
  }
  if (code < 0) return false;
  cell->isText = true;
  cell->underline = underline;
  cell->character = static_cast<uint8_t>(code);
  cell->foreground = foreground;
  cell->background = background;
  return true;
}

GlyphCell FindCell(const platform::IndexedPicture& picture, int x0, int y0, int rows,
                   uint8_t background) {
  GlyphCell cell;
  // The cell's two colours, or none when it has more.
  const uint8_t first = picture.dots[static_cast<std::size_t>(y0) * picture.width + x0];
  int second = -1;
  for (int r = 0; r < rows; ++r) {
    const uint8_t* dots = &picture.dots[static_cast<std::size_t>(y0 + r) * picture.width + x0];
    for (int x = 0; x < 8; ++x) {
      if (dots[x] == first) continue;
      if (second < 0) {
        second = dots[x];
      } else if (dots[x] != second) {
        return cell;
      }
    }
  }
  if (second < 0) return cell;
  const uint8_t other = static_cast<uint8_t>(second);
  // The picture's ground first; else the colour of the cell's top left dot,
  // which a glyph seldom covers.
  const bool otherIsGround = other == background && first != background;
  const uint8_t ground = otherIsGround ? other : first;
  const uint8_t ink = otherIsGround ? first : other;
  if (ReadCell(picture, x0, y0, rows, ink, ground, &cell)) return cell;
  ReadCell(picture, x0, y0, rows, ground, ink, &cell);
  return cell;
}

// The one colour of a cell, or -1 when it has more.
int UniformColour(const platform::IndexedPicture& picture, int x0, int y0, int rows) {
  const uint8_t first = picture.dots[static_cast<std::size_t>(y0) * picture.width + x0];
  for (int r = 0; r < rows; ++r) {
    const uint8_t* dots = &picture.dots[static_cast<std::size_t>(y0 + r) * picture.width + x0];
    for (int x = 0; x < 8; ++x) {
      if (dots[x] != first) return -1;
    }
  }
  return first;
}

}  // namespace

int GraphicsCellHeight(int pictureHeight) {
  if (pictureHeight >= 480) return 16;
  if (pictureHeight >= 348) return 14;
  return 8;
}

bool GlyphGrid::anyText() const {
  return std::any_of(cells.begin(), cells.end(), [](const GlyphCell& c) { return c.isText; });
}

GlyphGrid FindGlyphCells(const platform::IndexedPicture& picture, uint8_t background) {
  GlyphGrid grid;
  grid.cellHeight = GraphicsCellHeight(picture.height);
  grid.columns = picture.width / 8;
  // A last row that is cut short still holds a glyph when its glyph rows
  // are on the screen.
  grid.rows =
      picture.height / grid.cellHeight + (picture.height % grid.cellHeight >= kGlyphRows ? 1 : 0);
  grid.cells.resize(static_cast<std::size_t>(grid.columns) * grid.rows);
  FindGlyphRows(picture, background, 0, grid.rows, &grid);
  return grid;
}

void FindGlyphRows(const platform::IndexedPicture& picture, uint8_t background, int firstRow,
                   int endRow, GlyphGrid* grid) {
  if (picture.dots.size() != static_cast<std::size_t>(picture.width) * picture.height) return;
  firstRow = std::max(firstRow, 0);
  endRow = std::min(endRow, grid->rows);
  for (int row = firstRow; row < endRow; ++row) {
    const int y0 = row * grid->cellHeight;
    const int rows = std::min(grid->cellHeight, picture.height - y0);
    GlyphCell* cells = &grid->cells[static_cast<std::size_t>(row) * grid->columns];
    for (int column = 0; column < grid->columns; ++column) {
      cells[column] = FindCell(picture, column * 8, y0, rows, background);
    }
    // A cursor mark counts beside text of its colours only: a line drawn
    // across a cell elsewhere is no text.
    for (int column = 0; column < grid->columns; ++column) {
      GlyphCell& cell = cells[column];
      if (!cell.underline) continue;
      bool beside = false;
      for (int k = std::max(0, column - 2); k <= std::min(grid->columns - 1, column + 2); ++k) {
        const GlyphCell& other = cells[k];
        beside =
            beside || (k != column && other.isText && !other.underline &&
                       other.foreground == cell.foreground && other.background == cell.background);
      }
      if (!beside) cell = GlyphCell();
    }
    // The blanks between the words of a text are part of it: plain cells
    // of the text's ground between its first and last glyph.
    const GlyphCell* before = nullptr;
    int blanks = 0;
    for (int column = 0; column < grid->columns; ++column) {
      GlyphCell& cell = cells[column];
      if (cell.isText) {
        for (int k = column - blanks; k < column && before != nullptr; ++k) {
          GlyphCell& blank = cells[k];
          blank = *before;
          blank.character = ' ';
          blank.underline = false;
        }
        before = &cell;
        blanks = 0;
      } else if (before != nullptr &&
                 UniformColour(picture, column * 8, y0, rows) == before->background) {
        ++blanks;
      } else {
        before = nullptr;
        blanks = 0;
      }
    }
  }
}

}  // namespace host
