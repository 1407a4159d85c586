#include "host/terminal/terminal_text.h"

#include <algorithm>

namespace host {
namespace {

constexpr int kGlyphRows = 8;

bool Blank(const GlyphCell& cell) { return cell.character == ' ' && !cell.underline; }

bool Digit(uint8_t c) { return (c >= '0' && c <= '9') || c == '.'; }

// Letters, digits and the decimal point: a name or a number, never cut.
bool NameCharacter(uint8_t c) {
  return Digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A text of the row: character columns [first, first + length).
struct Piece {
  int first = 0;
  int length = 0;
};

// The runs of text cells of a row, split at two blanks or more when split.
std::vector<Piece> PiecesOfRow(const GlyphGrid& glyphs, int row, bool split) {
  std::vector<Piece> pieces;
  const int columns = glyphs.columns;
  auto isText = [&](int c) { return glyphs.at(c, row).isText; };
  auto blank = [&](int c) { return Blank(glyphs.at(c, row)); };
  for (int c = 0; c < columns;) {
    if (!isText(c)) {
      ++c;
      continue;
    }
    int end = c;
    while (end < columns && isText(end)) ++end;
    if (!split) {
      pieces.push_back({c, end - c});
      c = end;
      continue;
    }
    int at = c;
    while (at < end) {
      while (at < end && blank(at)) ++at;
      if (at == end) break;
      int last = at;
      for (int k = at; k < end;) {
        if (!blank(k)) {
          last = k++;
          continue;
        }
        int gapEnd = k;
        while (gapEnd < end && blank(gapEnd)) ++gapEnd;
        if (gapEnd - k >= 2 || gapEnd == end) break;
        k = gapEnd;
      }
      pieces.push_back({at, last - at + 1});
      at = last + 1;
    }
    c = end;
  }
  return pieces;
}

// A part of a piece to show: its cells [from, to), with a mark before
// and after where it is cut (a cut at a blank keeps the blank by the mark).
struct Window {
  int from = 0;
  int to = 0;
  int before = 0;  // cells before the part: 0, the mark, or the mark and a blank
  int after = 0;
  int width() const { return before + (to - from) + after; }
};

// The part of the piece `cells` that shows in `room` terminal cells: the
// most characters, keeping the cursor in view, from the start where that
// shows nearly as much. False when not even a word fits.
bool ChooseWindow(const GlyphCell* cells, int length, int room, Window* chosen) {
  int cursor = -1;
  for (int i = 0; i < length && cursor < 0; ++i) {
    if (cells[i].underline) cursor = i;
  }
  // Where a cut may fall, and the cells its marks take on that side: at a
  // blank, or inside a word too long to show even alone, between a name or
  // number and what follows (never between a minus and its number).
  std::vector<std::pair<int, int>> starts = {{0, 0}};
  std::vector<std::pair<int, int>> ends = {{length, 0}};
  for (int i = 0; i < length;) {
    if (Blank(cells[i])) {
      starts.push_back({i + 1, 2});
      ends.push_back({i, 2});
      ++i;
      continue;
    }
    int wordEnd = i;
    while (wordEnd < length && !Blank(cells[wordEnd])) ++wordEnd;
    if (wordEnd - i + 2 > room) {
      for (int p = i + 1; p < wordEnd; ++p) {
        const uint8_t left = cells[p - 1].character, right = cells[p].character;
        if (NameCharacter(left) && NameCharacter(right)) continue;
        if (left == '-' && Digit(right)) continue;
        starts.push_back({p, 1});
        ends.push_back({p, 1});
      }
    }
    i = wordEnd;
  }
  std::vector<Window> fitting;
  int most = 0;
  for (const auto& [from, before] : starts) {
    for (const auto& [to, after] : ends) {
      Window window{from, to, before, after};
      if (to <= from || window.width() > room) continue;
      if (cursor >= 0 && (cursor < from || cursor >= to)) continue;
      fitting.push_back(window);
      most = std::max(most, to - from);
    }
  }
  if (fitting.empty()) return false;
  // A later start must show clearly more than the text's own start does.
  bool found = false;
  for (const Window& window : fitting) {
    if (4 * (window.to - window.from) < 3 * most) continue;
    if (!found || window.from < chosen->from ||
        (window.from == chosen->from && window.to > chosen->to)) {
      *chosen = window;
      found = true;
    }
  }
  return found;
}

TextCell Shown(const GlyphCell& cell) {
  TextCell text;
  text.shown = true;
  text.underline = cell.underline;
  text.character = cell.character;
  text.foreground = cell.foreground;
  text.background = cell.background;
  return text;
}

TextCell Mark(const GlyphCell& colours, uint8_t mark) {
  TextCell text = Shown(colours);
  text.underline = false;
  text.character = mark;
  return text;
}

}  // namespace

std::vector<int> TextRowsOf(const GlyphGrid& glyphs, const TerminalLayout& layout) {
  std::vector<int> rows(static_cast<std::size_t>(std::max(0, layout.rows())), -1);
  std::vector<int> textCells(rows.size(), 0);
  for (int r = 0; r < glyphs.rows; ++r) {
    int count = 0;
    for (int c = 0; c < glyphs.columns; ++c) count += glyphs.at(c, r).isText ? 1 : 0;
    if (count == 0) continue;
    const int top = r * glyphs.cellHeight;
    auto next = std::upper_bound(layout.yEdges.begin(), layout.yEdges.end(), top);
    if (next == layout.yEdges.begin() || next == layout.yEdges.end()) continue;
    if (top + kGlyphRows > *next) continue;  // cut by an edge
    const auto k = static_cast<std::size_t>(next - layout.yEdges.begin() - 1);
    if (count > textCells[k]) {
      rows[k] = r;
      textCells[k] = count;
    }
  }
  return rows;
}

void LayTextRow(const GlyphGrid& glyphs, int row, const std::vector<int>& xEdges,
                std::vector<TextCell>* cells, std::vector<bool>* hidden) {
  const int columns = static_cast<int>(xEdges.size()) - 1;
  cells->assign(static_cast<std::size_t>(std::max(0, columns)), TextCell());
  hidden->assign(static_cast<std::size_t>(glyphs.columns), false);
  if (row < 0 || row >= glyphs.rows || columns <= 0) return;
  const GlyphCell* rowCells = &glyphs.cells[static_cast<std::size_t>(row) * glyphs.columns];
  int free = 0;  // the first column after the last text laid and a blank
  for (const Piece& piece : PiecesOfRow(glyphs, row, columns < glyphs.columns)) {
    const GlyphCell* text = rowCells + piece.first;
    auto placed = std::upper_bound(xEdges.begin(), xEdges.end(), piece.first * 8);
    const int place = std::clamp(static_cast<int>(placed - xEdges.begin()) - 1, 0, columns - 1);
    Window window{0, piece.length, 0, 0};
    int start = 0;
    if (piece.length <= columns - free) {
      start = std::clamp(place, free, columns - piece.length);
    } else if (start = std::max(place, free);
               start >= columns || !ChooseWindow(text, piece.length, columns - start, &window)) {
      start = free;
      if (start >= columns || !ChooseWindow(text, piece.length, columns - start, &window)) continue;
    }
    int at = start;
    if (window.before > 0) {
      (*cells)[at++] = Mark(text[window.from], kCutBeforeMark);
      if (window.before > 1) (*cells)[at++] = Shown(text[window.from - 1]);
    }
    for (int i = window.from; i < window.to; ++i) (*cells)[at++] = Shown(text[i]);
    if (window.after > 0) {
      if (window.after > 1) (*cells)[at++] = Shown(text[window.to]);
      (*cells)[at++] = Mark(text[window.to - 1], kCutAfterMark);
    }
    for (int i = 0; i < piece.length; ++i) (*hidden)[piece.first + i] = true;
    free = at + 1;
  }
}

}  // namespace host
