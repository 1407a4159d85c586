#include "host/terminal/terminal_render.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "host/keys/cp437.h"
#include "host/pictures/glyph_cells.h"
#include "host/terminal/terminal_layout.h"
#include "platform/render.h"

namespace host {
namespace {

// The nearest of the sixteen colours (IRGB order).
int ColourIndex(const uint8_t rgb[3]) {
  int best = 0;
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

// Keeps the colour state of one output row and writes changes only.
class RowWriter {
 public:
  RowWriter() { text_ = "\x1b[0m"; }
  void Cell(int foreground, int background, bool underline, char32_t character) {
    if (foreground != foreground_ || background != background_ || underline != underline_) {
      text_ += "\x1b[0";
      if (underline) text_ += ";4";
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
    return std::move(text_);
  }

 private:
  std::string text_;
  int foreground_ = -1;
  int background_ = -1;
  bool underline_ = false;
};

bool AllBlack(const platform::IndexedPicture& picture) {
  std::array<bool, 256> black{};
  for (int i = 0; i < 256; ++i) {
    black[i] =
        picture.palette[i][0] == 0 && picture.palette[i][1] == 0 && picture.palette[i][2] == 0;
  }
  return std::all_of(picture.dots.begin(), picture.dots.end(),
                     [&](uint8_t dot) { return black[dot]; });
}

std::vector<std::string> BlankRows(int columns, int rows) {
  std::vector<std::string> out;
  for (int r = 0; r < rows; ++r) {
    RowWriter writer;
    writer.Blank(columns);
    out.push_back(writer.Take());
  }
  return out;
}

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
  int toDrop = screenRows - rows;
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

std::vector<std::string> RenderText(const platform::IndexedPicture& picture, int columns,
                                    int rows) {
  std::vector<std::string> out;
  const std::vector<int> shown = ShownTextRows(picture, rows);
  const int width = std::min(columns, picture.textColumns);
  for (int screenRow : shown) {
    RowWriter writer;
    for (int c = 0; c < width; ++c) {
      const platform::PictureCell& cell = picture.cells[screenRow * picture.textColumns + c];
      const int foreground = ColourIndex(cell.glyphRgb);
      const int background = ColourIndex(cell.groundRgb);
      const bool invisible = foreground == background && !cell.underline;
      const char32_t character =
          invisible || BlankCharacter(cell.character) ? U' ' : Cp437ToUnicode(cell.character);
      writer.Cell(foreground, background, cell.underline, character);
    }
    writer.Blank(columns - width);
    out.push_back(writer.Take());
  }
  std::vector<std::string> rest = BlankRows(columns, rows - static_cast<int>(out.size()));
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// Braille dot bits by dot row and column within a cell.
constexpr uint8_t kBrailleBits[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

// A graphics picture as the sixteen colours, with its ground: the colour
// most of its dots have.
class ColourPicture {
 public:
  explicit ColourPicture(const platform::IndexedPicture& picture) : picture_(picture) {
    std::array<int, 256> paletteCounts{};
    for (uint8_t dot : picture.dots) ++paletteCounts[dot];
    std::array<int, 16> counts{};
    for (int i = 0; i < 256; ++i) {
      colours_[i] = static_cast<uint8_t>(ColourIndex(picture.palette[i]));
      counts[colours_[i]] += paletteCounts[i];
    }
    background_ = static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
    groundIndex_ = static_cast<uint8_t>(
        std::max_element(paletteCounts.begin(), paletteCounts.end()) - paletteCounts.begin());
  }

  int background() const { return background_; }
  // The palette index most dots have.
  uint8_t groundIndex() const { return groundIndex_; }
  int colourOf(uint8_t index) const { return colours_[index]; }

  // The colour of the patch [x0, x1) x [y0, y1): the commonest colour in it
  // other than the ground, so that thin lines survive the shrinking; the
  // ground when it has none.
  int PatchColour(int x0, int x1, int y0, int y1) const {
    std::array<int, 16> counts{};
    bool lit = false;
    for (int y = y0; y < y1; ++y) {
      const uint8_t* dots = &picture_.dots[static_cast<std::size_t>(y) * picture_.width];
      for (int x = x0; x < x1; ++x) {
        const int colour = colours_[dots[x]];
        if (colour != background_) {
          ++counts[colour];
          lit = true;
        }
      }
    }
    if (!lit) return background_;
    return static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
  }

 private:
  const platform::IndexedPicture& picture_;
  std::array<uint8_t, 256> colours_{};
  int background_ = 0;
  uint8_t groundIndex_ = 0;
};

// The k-th of n parts of [from, to), at least one pixel wide.
void Part(int from, int to, int k, int n, int* start, int* end) {
  *start = std::min(from + (to - from) * k / n, to - 1);
  *end = std::max(*start + 1, from + (to - from) * (k + 1) / n);
}

// The glyph cell that shows in each cell of the layout's box, or -1.
std::vector<int> TextPlaces(const GlyphGrid& glyphs, const TerminalLayout& layout) {
  auto placeOf = [](const std::vector<int>& edges, int start) {
    auto next = std::upper_bound(edges.begin(), edges.end(), start);
    if (next == edges.begin() || next == edges.end()) return -1;
    const int cell = static_cast<int>(next - edges.begin()) - 1;
    return start + 8 <= edges[cell + 1] ? cell : -1;
  };
  std::vector<int> places(static_cast<std::size_t>(layout.columns()) * layout.rows(), -1);
  for (int r = 0; r < glyphs.rows; ++r) {
    const int row = placeOf(layout.yEdges, r * glyphs.cellHeight);
    if (row < 0) continue;
    for (int c = 0; c < glyphs.columns; ++c) {
      if (!glyphs.at(c, r).isText) continue;
      const int column = placeOf(layout.xEdges, c * 8);
      if (column < 0) continue;
      int& place = places[static_cast<std::size_t>(row) * layout.columns() + column];
      if (place < 0) place = r * glyphs.columns + c;
    }
  }
  return places;
}

void DrawBrailleCell(const ColourPicture& colours, int x0, int x1, int y0, int y1,
                     RowWriter* writer) {
  uint8_t bits = 0;
  std::array<int, 16> counts{};
  for (int dy = 0; dy < 4; ++dy) {
    int top, bottom;
    Part(y0, y1, dy, 4, &top, &bottom);
    for (int dx = 0; dx < 2; ++dx) {
      int left, right;
      Part(x0, x1, dx, 2, &left, &right);
      const int colour = colours.PatchColour(left, right, top, bottom);
      if (colour != colours.background()) {
        bits |= kBrailleBits[dy][dx];
        ++counts[colour];
      }
    }
  }
  if (bits == 0) {
    writer->Cell(7, colours.background(), false, U' ');
    return;
  }
  const int foreground =
      static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
  writer->Cell(foreground, colours.background(), false, static_cast<char32_t>(0x2800 + bits));
}

// The upper and lower half of the cell as a half block, a full block or a
// blank, keeping the ground as the cell's background where it shows.
void DrawBlockCell(const ColourPicture& colours, int x0, int x1, int y0, int y1,
                   RowWriter* writer) {
  int top, middle, bottom;
  Part(y0, y1, 0, 2, &top, &middle);
  Part(y0, y1, 1, 2, &middle, &bottom);
  const int upper = colours.PatchColour(x0, x1, top, middle);
  const int lower = colours.PatchColour(x0, x1, middle, bottom);
  const int ground = colours.background();
  if (upper == lower) {
    if (upper == ground) {
      writer->Cell(7, ground, false, U' ');
    } else {
      writer->Cell(upper, ground, false, U'\u2588');
    }
  } else if (lower == ground) {
    writer->Cell(upper, ground, false, U'\u2580');
  } else {
    writer->Cell(lower, upper, false, U'\u2584');
  }
}

std::vector<std::string> RenderGraphics(const platform::IndexedPicture& picture, int columns,
                                        int rows, TerminalGraphics graphics) {
  const ColourPicture colours(picture);
  const GlyphGrid glyphs = FindGlyphCells(picture, colours.groundIndex());
  const TerminalLayout layout =
      LayOutGraphics(glyphs, picture.width, picture.height, columns, rows);
  const std::vector<int> places = TextPlaces(glyphs, layout);

  std::vector<std::string> out = BlankRows(columns, layout.top);
  for (int row = 0; row < layout.rows(); ++row) {
    RowWriter writer;
    writer.Blank(layout.left);
    const int y0 = layout.yEdges[row], y1 = layout.yEdges[row + 1];
    for (int column = 0; column < layout.columns(); ++column) {
      const int x0 = layout.xEdges[column], x1 = layout.xEdges[column + 1];
      const int place = places[static_cast<std::size_t>(row) * layout.columns() + column];
      if (place >= 0) {
        const GlyphCell& cell = glyphs.cells[place];
        writer.Cell(colours.colourOf(cell.foreground), colours.colourOf(cell.background), false,
                    Cp437ToUnicode(cell.character));
      } else if (graphics == TerminalGraphics::kBlocks) {
        DrawBlockCell(colours, x0, x1, y0, y1, &writer);
      } else {
        DrawBrailleCell(colours, x0, x1, y0, y1, &writer);
      }
    }
    writer.Blank(columns - layout.left - layout.columns());
    out.push_back(writer.Take());
  }
  std::vector<std::string> rest = BlankRows(columns, rows - static_cast<int>(out.size()));
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

}  // namespace

bool IsCharacterPicture(const platform::IndexedPicture& picture) {
  return picture.width <= 0 || picture.height <= 0 || HasCells(picture) || AllBlack(picture);
}

std::vector<std::string> RenderTerminalRows(const platform::IndexedPicture& picture, int columns,
                                            int rows, TerminalGraphics graphics) {
  if (columns <= 0 || rows <= 0) return {};
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.dots.size() != static_cast<std::size_t>(picture.width) * picture.height ||
      AllBlack(picture)) {
    return BlankRows(columns, rows);
  }
  if (HasCells(picture)) return RenderText(picture, columns, rows);
  return RenderGraphics(picture, columns, rows, graphics);
}

}  // namespace host
