/*
 * Turns a picture into one string of ANSI colours and characters per terminal row.
 * RenderTerminalRows picks the way: blank rows, a text screen cell by cell, or graphics shrunk to
 * braille dots. Both drawing ways match colours through ColourIndex, give each row a RowWriter of
 * its own and fill up with blank rows to the terminal's height. Text starts at the top left and
 * loses the rows and right-hand columns that do not fit; graphics is scaled and centred.
 */
#include "host/terminal_render.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "host/cp437.h"
#include "platform/render.h"

namespace host {
namespace {

// The nearest of the sixteen colours (IRGB order).
int ColourIndex(const uint8_t rgb[3]) {
  int best = 0;
  // Above the largest distance possible, 3 * 255 * 255 = 195075. On a tie the lower index stays.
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
      // The leading 0 resets everything, which is what switches an underline off, so both colours
      // have to follow it each time.
      text_ += "\x1b[0";
      if (underline) text_ += ";4";
      // The intensity bit picks the bright range, and AnsiColour drops it: 14 gives 3 and so 93,
      // while 1 as a background gives 4 and so 44.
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
  // The closing reset keeps the row's colours from running into what is written next. The text is
  // moved out, so a writer serves one row.
  std::string Take() {
    text_ += "\x1b[0m";
    return std::move(text_);
  }

 private:
  std::string text_;
  // No colour has index -1, so the first cell always writes its colours.
  int foreground_ = -1;
  int background_ = -1;
  bool underline_ = false;
};

bool AllBlack(const platform::Picture& picture) {
  return std::all_of(picture.rgb.begin(), picture.rgb.end(), [](uint8_t v) { return v == 0; });
}

// A count of zero or less gives no rows, so callers can pass what is left over unchecked.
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

// Which rows of a text screen a terminal with fewer rows shows: rows with
// nothing on them go first, from the bottom up, then the rows just above
// the last one, which often holds a prompt.
std::vector<int> ShownTextRows(const platform::Picture& picture, int rows) {
  const int screenRows = picture.textRows;
  std::vector<bool> dropped(screenRows, false);
  // Zero or less when the terminal is tall enough, and then nothing is dropped. Both passes start
  // at the last row but one, so the last always shows. With 25 rows on 20 and only 21 to 23 blank,
  // those three go first, then 20 and 19, leaving 0 to 18 and 24.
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

std::vector<std::string> RenderText(const platform::Picture& picture, int columns, int rows) {
  std::vector<std::string> out;
  const std::vector<int> shown = ShownTextRows(picture, rows);
  const int width = std::min(columns, picture.textColumns);
  for (int screenRow : shown) {
    RowWriter writer;
    for (int c = 0; c < width; ++c) {
      const platform::PictureCell& cell = picture.cells[screenRow * picture.textColumns + c];
      const int foreground = ColourIndex(cell.glyphRgb);
      const int background = ColourIndex(cell.groundRgb);
      // Compared after the matching, so two near shades that fall on one index give a space too.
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

// Braille dot bits by dot column and row within a cell.
constexpr uint8_t kBrailleBits[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

std::vector<std::string> RenderGraphics(const platform::Picture& picture, int columns, int rows) {
  const int width = picture.width;
  const int height = picture.height;
  // Each pixel's colour index; pictures have a handful of colours, so the
  // last one found is worth remembering.
  std::vector<uint8_t> index(static_cast<std::size_t>(width) * height);
  std::array<int, 16> histogram{};
  // No 24-bit key has this value, so the first pixel is always looked up.
  uint32_t lastRgb = 0xFFFFFFFF;
  int lastIndex = 0;
  for (std::size_t i = 0; i < index.size(); ++i) {
    const uint8_t* rgb = &picture.rgb[i * 3];
    const uint32_t key = (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
    if (key != lastRgb) {
      lastRgb = key;
      lastIndex = ColourIndex(rgb);
    }
    index[i] = static_cast<uint8_t>(lastIndex);
    ++histogram[lastIndex];
  }
  // The commonest colour counts as the ground and the others light dots; on a tie the lowest index
  // is taken.
  const int background =
      static_cast<int>(std::max_element(histogram.begin(), histogram.end()) - histogram.begin());

  const BrailleBox box = FitBrailleBox(columns, rows);
  const int left = (columns - box.columns) / 2;
  const int top = (rows - box.rows) / 2;
  const int dotsWide = box.columns * 2;
  const int dotsHigh = box.rows * 4;

  std::vector<std::string> out = BlankRows(columns, top);
  for (int cellRow = 0; cellRow < box.rows; ++cellRow) {
    RowWriter writer;
    writer.Blank(left);
    for (int cellColumn = 0; cellColumn < box.columns; ++cellColumn) {
      uint8_t bits = 0;
      std::array<int, 16> counts{};
      for (int dy = 0; dy < 4; ++dy) {
        const int dotY = cellRow * 4 + dy;
        // The dot's patch of the picture: with 128 x 96 dots, a 640 x 480 picture gives 5 x 5
        // pixels to each. Where there are more dots than pixels, the max keeps the patch at least
        // one pixel high, and likewise wide, so that no dot looks at nothing.
        const int y0 = dotY * height / dotsHigh;
        const int y1 = std::max(y0 + 1, (dotY + 1) * height / dotsHigh);
        for (int dx = 0; dx < 2; ++dx) {
          const int dotX = cellColumn * 2 + dx;
          const int x0 = dotX * width / dotsWide;
          const int x1 = std::max(x0 + 1, (dotX + 1) * width / dotsWide);
          // A dot stands for its whole patch, so that thin lines survive
          // the shrinking.
          bool on = false;
          for (int y = y0; y < y1 && y < height; ++y) {
            for (int x = x0; x < x1 && x < width; ++x) {
              const int colour = index[static_cast<std::size_t>(y) * width + x];
              if (colour != background) {
                on = true;
                // Counts pixels, not dots: a cell has a single foreground, and the colour with the
                // most pixels in it takes all its dots.
                ++counts[colour];
              }
            }
          }
          if (on) bits |= kBrailleBits[dy][dx];
        }
      }
      if (bits == 0) {
        writer.Cell(7, background, false, U' ');
      } else {
        const int foreground =
            static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
        // U+2800 is the empty pattern and each bit adds a dot: top left 0x01 and bottom right 0x80
        // give U+2881.
        writer.Cell(foreground, background, false, static_cast<char32_t>(0x2800 + bits));
      }
    }
    writer.Blank(columns - left - box.columns);
    out.push_back(writer.Take());
  }
  std::vector<std::string> rest = BlankRows(columns, rows - static_cast<int>(out.size()));
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

}  // namespace

BrailleBox FitBrailleBox(int columns, int rows) {
  // Terminal cells are about twice as tall as wide, so braille dots are
  // about square: 4:3 is 2*w : 4*h = 4 : 3, h = 3w/8.
  BrailleBox box;
  // On 80 x 24 the height limits: 24 * 8 / 3 = 64 columns, then (192 + 4) / 8 = 24 rows. On 80 x
  // 50 the width does: 80 columns, 30 rows. The + 4 rounds to the nearest row, and the max keeps
  // one row where a single column would give 7 / 8 = 0.
  box.columns = std::max(1, std::min(columns, rows * 8 / 3));
  box.rows = std::max(1, std::min(rows, (box.columns * 3 + 4) / 8));
  return box;
}

std::vector<std::string> RenderTerminalRows(const platform::Picture& picture, int columns,
                                            int rows) {
  if (columns <= 0 || rows <= 0) return {};
  if (picture.width <= 0 || picture.height <= 0 || AllBlack(picture)) {
    return BlankRows(columns, rows);
  }
  // RenderText finds cells by row and column, so they must fill the whole grid; otherwise the
  // picture is drawn from its pixels.
  if (picture.textColumns > 0 && picture.textRows > 0 &&
      picture.cells.size() == static_cast<std::size_t>(picture.textColumns) * picture.textRows) {
    return RenderText(picture, columns, rows);
  }
  return RenderGraphics(picture, columns, rows);
}

}  // namespace host
