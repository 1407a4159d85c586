/*
 * Turns an indexed picture into strings of coloured characters, one for each terminal row. Paint
 * sorts the pictures: those with text cells go to RenderText, black or unusable ones become blank
 * rows, and the rest are drawn as graphics. For these the painter keeps the last dots, their
 * colour counts, the glyphs found, the layout and the finished frame. PaintWhole builds them in
 * order, and PaintChanges redoes the parts a change reaches. All output goes through
 * TerminalRowWriter, which writes a colour sequence only where the colours or the underline
 * change.
 */
#include "host/terminal/terminal_render.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "host/keys/cp437.h"
#include "host/pictures/glyph_cells.h"
#include "host/terminal/terminal_layout.h"
#include "host/terminal/terminal_text.h"
#include "platform/render.h"

namespace host {

namespace {

// The nearest of the sixteen colours (IRGB order).
int ColourIndex(const uint8_t rgb[3]) {
  int best = 0;
  // Above any real distance, which is at most 3 * 255 * 255 = 195075. On a tie the lower index
  // stays.
  int bestDistance = 1 << 30;
  for (int i = 0; i < 16; ++i) {
    const platform::Rgb& c = platform::kIrgbColours[i];
    const int dr = rgb[0] - c.r, dg = rgb[1] - c.g, db = rgb[2] - c.b;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return best;
}

// ANSI numbers its colours red=1, green=2, blue=4; the PC blue=1, red=4.
int AnsiColour(int index) { return ((index & 1) << 2) | (index & 2) | ((index & 4) >> 2); }

}  // namespace

// Keeps the colour state of one output row and writes changes only.
class TerminalRowWriter {
 public:
  // The reset matches no colours in the fields, as they start at -1; the first Cell therefore
  // always writes its own.
  TerminalRowWriter() { text_ = "\x1b[0m"; }
  void Cell(int foreground, int background, bool underline, char32_t character) {
    if (foreground != foreground_ || background != background_ || underline != underline_) {
      // Starting with 0 clears the underline of the cell before, so both colours have to be given
      // again each time.
      text_ += "\x1b[0";
      if (underline) text_ += ";4";
      // Colours from 8 up use the bright range: index 12 becomes ANSI 1, and 90 + 1 = 91 for the
      // foreground.
      const int fg = AnsiColour(foreground) + ((foreground & 8) ? 90 : 30);
      const int bg = AnsiColour(background) + ((background & 8) ? 100 : 40);
      text_ += ";" + std::to_string(fg) + ";" + std::to_string(bg) + "m";
      foreground_ = foreground;
      background_ = background;
      underline_ = underline;
    }
    AppendUtf8(character, &text_);
  }
  void Blank(int count) {
    for (int i = 0; i < count; ++i) Cell(7, 0, false, U' ');
  }
  std::string Take() {
    text_ += "\x1b[0m";
    // The text is moved out, so a writer serves for one row only.
    return std::move(text_);
  }

 private:
  std::string text_;
  int foreground_ = -1;
  int background_ = -1;
  bool underline_ = false;
};

namespace {

bool AllBlackDots(const platform::IndexedPicture& picture) {
  std::array<bool, 256> black{};
  for (int i = 0; i < 256; ++i) {
    // Judged by palette entry, as several indexes may be black, not only 0.
    black[i] =
        picture.palette[i][0] == 0 && picture.palette[i][1] == 0 && picture.palette[i][2] == 0;
  }
  return std::all_of(picture.dots.begin(), picture.dots.end(),
                     [&](uint8_t dot) { return black[dot]; });
}

std::vector<std::string> BlankRows(int columns, int rows) {
  std::vector<std::string> out;
  // A count of zero or less gives no rows, which lets callers pass what is left of a height
  // unchecked.
  for (int r = 0; r < rows; ++r) {
    TerminalRowWriter writer;
    writer.Blank(columns);
    out.push_back(writer.Take());
  }
  return out;
}

// These codes show nothing in the PC's character set, so a row of them counts as blank.
bool BlankCharacter(uint8_t c) { return c == 0x00 || c == 0x20 || c == 0xFF; }

bool HasCells(const platform::IndexedPicture& picture) {
  return picture.textColumns > 0 && picture.textRows > 0 &&
         picture.cells.size() == static_cast<std::size_t>(picture.textColumns) * picture.textRows;
}

// Which rows of a text screen a terminal with fewer rows shows: rows with
// nothing on them go first, from the bottom up, then the rows just above
// the last one, which often holds a prompt.
std::vector<int> ShownTextRows(const platform::IndexedPicture& picture, int rows) {
  const int screenRows = picture.textRows;
  std::vector<bool> dropped(screenRows, false);
  // Zero or less when the terminal is tall enough; both loops then do nothing. With 25 rows on a
  // terminal of 22, three must go: if only row 10 is blank it goes first, then rows 23 and 22.
  int toDrop = screenRows - rows;
  // Starts above the last row, so that row is never dropped.
  for (int r = screenRows - 2; r >= 0 && toDrop > 0; --r) {
    bool blank = true;
    for (int c = 0; c < picture.textColumns && blank; ++c) {
      blank = BlankCharacter(picture.cells[r * picture.textColumns + c].character);
    }
    if (blank) {
      dropped[r] = true;
      --toDrop;
    }
  }
  for (int r = screenRows - 2; r >= 0 && toDrop > 0; --r) {
    if (!dropped[r]) {
      dropped[r] = true;
      --toDrop;
    }
  }
  std::vector<int> shown;
  for (int r = 0; r < screenRows; ++r) {
    if (!dropped[r]) shown.push_back(r);
  }
  return shown;
}

// A text screen's rows on a terminal narrower than they are show the
// columns that fit; where text goes on past them, the last column shows a
// mark (») and no word is shown cut: one that reaches the mark's column is
// left out. Words are runs of letters, digits and signs; lines and frames
// are cut where the terminal ends.
std::vector<std::string> RenderText(const platform::IndexedPicture& picture, int columns,
                                    int rows) {
  std::vector<std::string> out;
  const std::vector<int> shown = ShownTextRows(picture, rows);
  const int width = std::min(columns, picture.textColumns);
  for (int screenRow : shown) {
    const platform::PictureCell* cells = &picture.cells[screenRow * picture.textColumns];
    // Compared after the reduction to sixteen colours, as two close colours may become one and
    // leave the text unreadable. An underline still shows then.
    auto visible = [&](int c) {
      return ColourIndex(cells[c].glyphRgb) != ColourIndex(cells[c].groundRgb) ||
             cells[c].underline;
    };
    // The bound on c lets the search below ask about a column just past the text.
    auto inWord = [&](int c) {
      return c < picture.textColumns && cells[c].character > 0x20 && cells[c].character < 0x7F &&
             visible(c);
    };
    // Where the words that do not fit begin: the last column shows the mark.
    int cut = width;
    // One word character beyond the width is enough to need the mark. With a width of 40 and a
    // word in columns 36 to 43, cut becomes 39 here and then moves back to 36, the word's start;
    // columns 36 to 38 turn blank and 39 shows the mark.
    for (int c = width; c < picture.textColumns && cut == width; ++c) {
      if (inWord(c)) cut = width - 1;
    }
    if (cut < width) {
      while (cut > 0 && inWord(cut - 1) && inWord(cut)) --cut;
    }
    TerminalRowWriter writer;
    for (int c = 0; c < width; ++c) {
      const platform::PictureCell& cell = cells[c];
      const int foreground = ColourIndex(cell.glyphRgb);
      const int background = ColourIndex(cell.groundRgb);
      const bool invisible = foreground == background && !cell.underline;
      char32_t character =
          invisible || BlankCharacter(cell.character) ? U' ' : Cp437ToUnicode(cell.character);
      // From the cut on only word characters are blanked, so frames and lines keep their places up
      // to the mark.
      if (cut < width && c >= cut && (inWord(c) || c == width - 1)) {
        character = c == width - 1 ? U'\u00BB' : U' ';
      }
      writer.Cell(foreground, background, cell.underline && c < cut, character);
    }
    // Fills a terminal wider than the text, since every row must cover the full width.
    writer.Blank(columns - width);
    out.push_back(writer.Take());
  }
  std::vector<std::string> rest = BlankRows(columns, rows - static_cast<int>(out.size()));
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// Braille dot bits by dot row and column within a cell.
constexpr uint8_t kBrailleBits[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

// The k-th of n parts of [from, to), at least one pixel wide.
void Part(int from, int to, int k, int n, int* start, int* end) {
  *start = std::min(from + (to - from) * k / n, to - 1);
  *end = std::max(*start + 1, from + (to - from) * (k + 1) / n);
}

bool ValidPicture(const platform::IndexedPicture& picture) {
  // The painter indexes dots by row and column without further checks, so the size must match
  // exactly.
  return picture.width > 0 && picture.height > 0 &&
         picture.dots.size() == static_cast<std::size_t>(picture.width) * picture.height;
}

}  // namespace

// ---- graphics pictures ----

void TerminalPainter::CountColours() {
  // The ground: the palette index most dots have, and the nearest of the
  // sixteen colours that most dots have.
  std::array<int, 16> counts{};
  // Palette entries with the same nearest colour are added up, so the two grounds can differ. If
  // entries 1 and 2 are both blue with 30 dots each and entry 0 is black with 40, background_ is
  // blue (60) but groundIndex_ is 0.
  for (int i = 0; i < 256; ++i) counts[colours_[i]] += paletteCounts_[i];
  background_ = static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
  groundIndex_ = static_cast<uint8_t>(
      std::max_element(paletteCounts_.begin(), paletteCounts_.end()) - paletteCounts_.begin());
}

bool TerminalPainter::AllBlack() const {
  for (int i = 0; i < 256; ++i) {
    // Entries no dot uses are passed over. The test is for exact black, not for the nearest of the
    // sixteen.
    if (paletteCounts_[i] > 0 &&
        (palette_[i][0] != 0 || palette_[i][1] != 0 || palette_[i][2] != 0))
      return false;
  }
  return true;
}

int TerminalPainter::PatchColour(int x0, int x1, int y0, int y1) const {
  // The commonest colour in the patch other than the ground, so that thin
  // lines survive the shrinking; the ground when it has none.
  std::array<int, 16> counts{};
  bool lit = false;
  for (int y = y0; y < y1; ++y) {
    // Reads ground_ and not dots_, so glyphs already shown as characters are not drawn a second
    // time as dots.
    const uint8_t* dots = &ground_[static_cast<std::size_t>(y) * width_];
    for (int x = x0; x < x1; ++x) {
      const int colour = colours_[dots[x]];
      if (colour != background_) {
        ++counts[colour];
        lit = true;
      }
    }
  }
  if (!lit) return background_;
  // One red dot among seven of the ground makes the patch red. Between colours equally common the
  // lower index wins.
  return static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

void TerminalPainter::DrawBrailleCell(int x0, int x1, int y0, int y1,
                                      TerminalRowWriter* writer) const {
  uint8_t bits = 0;
  std::array<int, 16> counts{};
  for (int dy = 0; dy < 4; ++dy) {
    int top, bottom;
    // A cell with fewer dots than parts has them share: for rows 10 to 11 all four parts are row
    // 10, so no part is empty.
    Part(y0, y1, dy, 4, &top, &bottom);
    for (int dx = 0; dx < 2; ++dx) {
      int left, right;
      Part(x0, x1, dx, 2, &left, &right);
      const int colour = PatchColour(left, right, top, bottom);
      if (colour != background_) {
        bits |= kBrailleBits[dy][dx];
        ++counts[colour];
      }
    }
  }
  if (bits == 0) {
    // A fixed foreground for blanks keeps a run of them from needing new colour sequences.
    writer->Cell(7, background_, false, U' ');
    return;
  }
  // A character has a single foreground, so the commonest colour among the lit dots stands for all
  // of them.
  const int foreground =
      static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
  // Unicode orders the braille patterns by their bits from U+2800: the top left dot (0x01) with
  // the bottom right one (0x80) is U+2881.
  writer->Cell(foreground, background_, false, static_cast<char32_t>(0x2800 + bits));
}

// The upper and lower half of the cell as a half block, a full block or a
// blank, keeping the ground as the cell's background where it shows.
void TerminalPainter::DrawBlockCell(int x0, int x1, int y0, int y1,
                                    TerminalRowWriter* writer) const {
  int top, middle, bottom;
  Part(y0, y1, 0, 2, &top, &middle);
  Part(y0, y1, 1, 2, &middle, &bottom);
  const int upper = PatchColour(x0, x1, top, middle);
  const int lower = PatchColour(x0, x1, middle, bottom);
  const int ground = background_;
  if (upper == lower) {
    if (upper == ground) {
      writer->Cell(7, ground, false, U' ');
    } else {
      writer->Cell(upper, ground, false, U'\u2588');
    }
  } else if (lower == ground) {
    writer->Cell(upper, ground, false, U'\u2580');
  } else {
    // Also right when the upper half is the ground, which then simply is the cell's background.
    writer->Cell(lower, upper, false, U'\u2584');
  }
}

// The row counts from the top of the laid out box; blank rows above it are not included. Needs
// texts_, ground_ and colours_ up to date.
std::string TerminalPainter::DrawRow(int row) const {
  TerminalRowWriter writer;
  writer.Blank(layout_.left);
  const int y0 = layout_.yEdges[row], y1 = layout_.yEdges[row + 1];
  const std::vector<TextCell>& texts = texts_[row];
  for (int column = 0; column < layout_.columns(); ++column) {
    const int x0 = layout_.xEdges[column], x1 = layout_.xEdges[column + 1];
    const TextCell& text = texts[column];
    if (text.shown) {
      writer.Cell(colours_[text.foreground], colours_[text.background], text.underline,
                  Cp437ToUnicode(text.character));
    } else if (graphics_ == TerminalGraphics::kBlocks) {
      DrawBlockCell(x0, x1, y0, y1, &writer);
    } else {
      // Sixel and kitty end up here as well as braille.
      DrawBrailleCell(x0, x1, y0, y1, &writer);
    }
  }
  writer.Blank(columns_ - layout_.left - layout_.columns());
  return writer.Take();
}

void TerminalPainter::GroundRow(int y) {
  const std::size_t from = static_cast<std::size_t>(y) * width_;
  std::copy_n(&dots_[from], width_, &ground_[from]);
  const int glyphRow = y / glyphs_.cellHeight;
  // Dots below the last whole character row belong to no glyph and stay as copied.
  if (glyphRow >= glyphs_.rows || hidden_[glyphRow].empty()) return;
  for (int c = 0; c < glyphs_.columns; ++c) {
    if (hidden_[glyphRow][c]) {
      // Glyph cells are 8 dots wide. Filled with its own background, the cell leaves no trace of
      // the glyph for PatchColour to find.
      std::fill_n(&ground_[from + static_cast<std::size_t>(c) * 8], 8,
                  glyphs_.at(c, glyphRow).background);
    }
  }
}

void TerminalPainter::LayRow(int row, std::vector<bool>* maskChanged) {
  // The character row laid here before, -1 for none.
  const int old = shownRow_[row];
  const int now = textRows_[row];
  std::vector<bool> hidden;
  LayTextRow(glyphs_, now, layout_.xEdges, &texts_[row], &hidden);
  if (old >= 0 && old != now) {
    // The row is no longer shown as text here, so its mask is emptied and marked; GroundRow must
    // then copy its dots back.
    hidden_[old].clear();
    (*maskChanged)[old] = true;
  }
  if (now >= 0) {
    // A mask that hides nothing is stored as empty, the form GroundRow tests for and the
    // comparison below relies on.
    if (std::find(hidden.begin(), hidden.end(), true) == hidden.end()) hidden.clear();
    if (hidden != hidden_[now]) {
      hidden_[now] = std::move(hidden);
      (*maskChanged)[now] = true;
    }
  }
  shownRow_[row] = now;
}

void TerminalPainter::LayOut() {
  layout_ = LayOutGraphics(glyphs_, width_, height_, columns_, rows_, &columnMemo_, &rowMemo_);
  textRows_ = TextRowsOf(glyphs_, layout_);
  // With -1 everywhere, LayRow does not look for an earlier text to clear.
  shownRow_.assign(textRows_.size(), -1);
  texts_.assign(textRows_.size(), {});
  hidden_.assign(static_cast<std::size_t>(glyphs_.rows), {});
  std::vector<bool> maskChanged(static_cast<std::size_t>(glyphs_.rows), false);
  // The order counts: LayRow sets the texts and masks, GroundRow applies the masks to the dots,
  // and DrawRow reads the results of both. The marks in maskChanged are not needed, as every dot
  // row is done anyway.
  for (int row = 0; row < layout_.rows(); ++row) LayRow(row, &maskChanged);
  ground_.resize(dots_.size());
  for (int y = 0; y < height_; ++y) GroundRow(y);
  frame_ = BlankRows(columns_, layout_.top);
  for (int row = 0; row < layout_.rows(); ++row) frame_.push_back(DrawRow(row));
  std::vector<std::string> rest = BlankRows(columns_, rows_ - static_cast<int>(frame_.size()));
  frame_.insert(frame_.end(), rest.begin(), rest.end());
}

void TerminalPainter::PaintWhole(const platform::IndexedPicture& picture) {
  // Each step feeds the next: CountColours adds up by colours_, the glyph search takes
  // groundIndex_, and LayOut works on the glyphs found.
  for (int i = 0; i < 256; ++i) colours_[i] = static_cast<uint8_t>(ColourIndex(palette_[i]));
  CountColours();
  glyphs_ = FindGlyphCells(picture, groundIndex_);
  LayOut();
  framed_ = true;
}

void TerminalPainter::PaintChanges(const platform::IndexedPicture& picture,
                                   const std::vector<int>& changedRows) {
  // Same dots, palette, size and graphics: the frame stands as it is.
  if (changedRows.empty()) return;
  const int background = background_;
  const uint8_t groundIndex = groundIndex_;
  CountColours();
  // The ground reaches into every cell and into the glyph search, so nothing of the old frame can
  // be kept.
  if (background != background_ || groundIndex != groundIndex_) {
    PaintWhole(picture);
    return;
  }
  // The character rows the changed dots are in, read again.
  std::vector<bool> touched(static_cast<std::size_t>(glyphs_.rows), false);
  for (int y : changedRows) {
    const int glyphRow = y / glyphs_.cellHeight;
    // A character row covers several dot rows, but is read again only once.
    if (glyphRow < glyphs_.rows && !touched[glyphRow]) {
      touched[glyphRow] = true;
      FindGlyphRows(picture, groundIndex_, glyphRow, glyphRow + 1, &glyphs_);
    }
  }
  // Kept apart from layout_ until compared, because the rows in frame_ still follow the old one.
  const TerminalLayout layout =
      LayOutGraphics(glyphs_, width_, height_, columns_, rows_, &columnMemo_, &rowMemo_);
  if (layout.left != layout_.left || layout.top != layout_.top || layout.xEdges != layout_.xEdges ||
      layout.yEdges != layout_.yEdges) {
    LayOut();
    return;
  }
  // The texts of the rows touched laid again, and the rows whose choice of
  // text changed.
  textRows_ = TextRowsOf(glyphs_, layout_);
  std::vector<bool> redraw(static_cast<std::size_t>(layout_.rows()), false);
  std::vector<bool> maskChanged(static_cast<std::size_t>(glyphs_.rows), false);
  // The box row a dot row falls in. With edges 0, 16 and 32, y = 15 gives 0 and y = 16 gives 1, as
  // an edge belongs to the row below it.
  auto rowAt = [&](int y) {
    return static_cast<int>(std::upper_bound(layout_.yEdges.begin(), layout_.yEdges.end(), y) -
                            layout_.yEdges.begin()) -
           1;
  };
  for (int row = 0; row < layout_.rows(); ++row) {
    const int shown = textRows_[row];
    // Laid again if it now shows another character row, or the same one with changed dots.
    if (shown != shownRow_[row] || (shown >= 0 && touched[shown])) {
      LayRow(row, &maskChanged);
      redraw[row] = true;
    }
  }
  // The dots under them, with the texts' cells as their ground.
  std::vector<bool> groundChanged(static_cast<std::size_t>(height_), false);
  for (int y : changedRows) groundChanged[y] = true;
  for (int r = 0; r < glyphs_.rows; ++r) {
    // A changed mask alters the ground of its whole character row, even where no dot changed.
    if (!maskChanged[r]) continue;
    const int end = std::min(height_, (r + 1) * glyphs_.cellHeight);
    for (int y = r * glyphs_.cellHeight; y < end; ++y) groundChanged[y] = true;
  }
  for (int y = 0; y < height_; ++y) {
    if (!groundChanged[y]) continue;
    GroundRow(y);
    // Every terminal row over a changed ground row is drawn again, whether it has text or not.
    redraw[rowAt(y)] = true;
  }
  // Only now, since a terminal row may cover several dot rows and all of them must be up to date.
  for (int row = 0; row < layout_.rows(); ++row) {
    if (redraw[row]) frame_[layout_.top + row] = DrawRow(row);
  }
}

// The result refers to frame_, so the next call overwrites it; a caller that needs it longer must
// copy it.
const std::vector<std::string>& TerminalPainter::Paint(const platform::IndexedPicture& picture,
                                                       int columns, int rows,
                                                       TerminalGraphics graphics) {
  if (columns <= 0 || rows <= 0) {
    // The frame no longer shows the remembered picture, so the next graphics picture has to be
    // painted whole.
    Forget();
    frame_.clear();
    return frame_;
  }
  if (!ValidPicture(picture)) {
    Forget();
    frame_ = BlankRows(columns, rows);
    return frame_;
  }
  if (HasCells(picture)) {
    Forget();
    frame_ = AllBlackDots(picture) ? BlankRows(columns, rows) : RenderText(picture, columns, rows);
    return frame_;
  }
  // The dots that changed since the last picture, and how many of each
  // colour there are.
  std::vector<int> changedRows;
  // A new palette counts as a new picture even with equal dots, as it can change every colour.
  const bool samePicture = dotsKnown_ && picture.width == width_ && picture.height == height_ &&
                           std::memcmp(picture.palette, palette_, sizeof palette_) == 0;
  if (!samePicture) {
    width_ = picture.width;
    height_ = picture.height;
    std::memcpy(palette_, picture.palette, sizeof palette_);
    dots_ = picture.dots;
    paletteCounts_.fill(0);
    for (uint8_t dot : dots_) ++paletteCounts_[dot];
    dotsKnown_ = true;
    framed_ = false;
  } else {
    for (int y = 0; y < height_; ++y) {
      const std::size_t from = static_cast<std::size_t>(y) * width_;
      // Rows that are equal cost one comparison and leave the counts alone.
      if (std::memcmp(&dots_[from], &picture.dots[from], width_) == 0) continue;
      for (int x = 0; x < width_; ++x) {
        // Moves each dot from its old entry to its new one, so the counts always add up to the
        // whole picture; an unchanged dot cancels out.
        --paletteCounts_[dots_[from + x]];
        ++paletteCounts_[picture.dots[from + x]];
      }
      std::copy_n(&picture.dots[from], width_, &dots_[from]);
      changedRows.push_back(y);
    }
  }
  if (AllBlack()) {
    // The dots stay known, so their counts go on being kept, but the next lit picture is painted
    // whole.
    framed_ = false;
    frame_ = BlankRows(columns, rows);
    return frame_;
  }
  if (!framed_ || columns != columns_ || rows != rows_ || graphics != graphics_) {
    columns_ = columns;
    rows_ = rows;
    graphics_ = graphics;
    // Uses the size and graphics just stored, so they must be set first.
    PaintWhole(picture);
  } else {
    PaintChanges(picture, changedRows);
  }
  return frame_;
}

void TerminalPainter::Forget() {
  // Clearing the flags is enough: with dotsKnown_ unset, Paint refills the dots, palette and
  // counts.
  dotsKnown_ = false;
  framed_ = false;
}

bool IsCharacterPicture(const platform::IndexedPicture& picture) {
  // The quick tests come first, so the dots are searched only for a picture without text cells.
  return picture.width <= 0 || picture.height <= 0 || HasCells(picture) || AllBlackDots(picture);
}

std::vector<std::string> RenderTerminalRows(const platform::IndexedPicture& picture, int columns,
                                            int rows, TerminalGraphics graphics) {
  TerminalPainter painter;
  // Copies the frame out before the painter, which owns it, is gone.
  return painter.Paint(picture, columns, rows, graphics);
}

}  // namespace host
