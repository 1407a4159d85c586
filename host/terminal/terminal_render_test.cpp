#include "host/terminal/terminal_render.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/terminal/terminal_layout.h"
#include "host/testing/graphics_picture.h"
#include "platform/render.h"

namespace host {
namespace {

// The palette form of an RGB picture, as the scan-out gives it.
platform::IndexedPicture Indexed(const platform::Picture& picture) {
  platform::IndexedPicture indexed;
  indexed.width = picture.width;
  indexed.height = picture.height;
  indexed.textColumns = picture.textColumns;
  indexed.textRows = picture.textRows;
  indexed.cells = picture.cells;
  std::map<uint32_t, uint8_t> indices;
  for (std::size_t i = 0; i + 2 < picture.rgb.size(); i += 3) {
    const uint32_t key = (picture.rgb[i] << 16) | (picture.rgb[i + 1] << 8) | picture.rgb[i + 2];
    auto [at, added] = indices.emplace(key, static_cast<uint8_t>(indices.size()));
    if (added) {
      for (int k = 0; k < 3; ++k) indexed.palette[at->second][k] = picture.rgb[i + k];
    }
    indexed.dots.push_back(at->second);
  }
  indexed.paletteSize = static_cast<int>(indices.size());
  return indexed;
}

std::vector<std::string> RenderTerminalRows(
    const platform::Picture& picture, int columns, int rows,
    TerminalGraphics graphics = TerminalGraphics::kBraille) {
  return host::RenderTerminalRows(Indexed(picture), columns, rows, graphics);
}

// A text screen of blank cells, light grey on black.
platform::Picture TextPicture(int columns, int rows) {
  platform::Picture picture;
  picture.width = columns * 8;
  picture.height = rows * 8;
  picture.rgb.assign(static_cast<std::size_t>(picture.width) * picture.height * 3, 0);
  picture.rgb[0] = 0xAA;  // not all black: the display is on
  picture.textColumns = columns;
  picture.textRows = rows;
  picture.cells.resize(static_cast<std::size_t>(columns) * rows);
  for (platform::PictureCell& cell : picture.cells) {
    cell.character = ' ';
    cell.glyphRgb[0] = cell.glyphRgb[1] = cell.glyphRgb[2] = 0xAA;
  }
  return picture;
}

void Put(platform::Picture* picture, int column, int row, const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    picture->cells[row * picture->textColumns + column + i].character =
        static_cast<uint8_t>(text[i]);
  }
}

// The characters of a row with the escape sequences taken out.
std::string Plain(const std::string& row) {
  std::string out;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (row[i] == '\x1b') {
      while (i < row.size() && row[i] != 'm') ++i;
      continue;
    }
    out += row[i];
  }
  return out;
}

platform::Picture GraphicsPicture(int width, int height) {
  platform::Picture picture;
  picture.width = width;
  picture.height = height;
  picture.rgb.assign(static_cast<std::size_t>(width) * height * 3, 0);
  return picture;
}

void Dot(platform::Picture* picture, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
  uint8_t* at = &picture->rgb[(static_cast<std::size_t>(y) * picture->width + x) * 3];
  at[0] = r, at[1] = g, at[2] = b;
}

TEST(TerminalRenderTest, TextModesAreTheirCharactersInTheirColours) {
  platform::Picture picture = TextPicture(10, 3);
  Put(&picture, 0, 0, "Kurvo");
  picture.cells[6].character = 0xC4;  // a box-drawing line
  picture.cells[7].character = 0x03;  // a heart
  // Yellow on blue.
  platform::PictureCell& cell = picture.cells[10];
  cell.character = 'X';
  cell.glyphRgb[0] = 0xFF, cell.glyphRgb[1] = 0xFF, cell.glyphRgb[2] = 0x55;
  cell.groundRgb[0] = 0, cell.groundRgb[1] = 0, cell.groundRgb[2] = 0xAA;

  std::vector<std::string> rows = RenderTerminalRows(picture, 12, 4);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(Plain(rows[0]), "Kurvo \u2500\u2665    ");
  EXPECT_EQ(Plain(rows[1]), "X           ");
  EXPECT_NE(rows[1].find("\x1b[0;93;44mX"), std::string::npos) << rows[1];
  EXPECT_NE(rows[0].find("\x1b[0;37;40mK"), std::string::npos) << rows[0];
  EXPECT_EQ(Plain(rows[3]), std::string(12, ' '));
}

// A terminal shorter than the screen leaves out blank rows first, and keeps
// the last row.
TEST(TerminalRenderTest, ShortTerminalDropsBlankRowsFirst) {
  platform::Picture picture = TextPicture(20, 6);
  Put(&picture, 0, 0, "title");
  Put(&picture, 0, 2, "text");
  Put(&picture, 0, 5, "Hit any key");
  std::vector<std::string> rows = RenderTerminalRows(picture, 20, 3);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(Plain(rows[0]).substr(0, 5), "title");
  EXPECT_EQ(Plain(rows[1]).substr(0, 4), "text");
  EXPECT_EQ(Plain(rows[2]).substr(0, 11), "Hit any key");

  // With no blank rows to spare, the rows above the last one go.
  platform::Picture full = TextPicture(5, 6);
  for (int r = 0; r < 6; ++r) Put(&full, 0, r, std::string(1, static_cast<char>('0' + r)));
  rows = RenderTerminalRows(full, 5, 4);
  EXPECT_EQ(Plain(rows[0]), "0    ");
  EXPECT_EQ(Plain(rows[1]), "1    ");
  EXPECT_EQ(Plain(rows[2]), "2    ");
  EXPECT_EQ(Plain(rows[3]), "5    ");
}

TEST(TerminalRenderTest, ANarrowTerminalShowsNoWordOfATextScreenCut) {
  platform::Picture picture = TextPicture(24, 4);
  Put(&picture, 0, 0, "Hit any key to continue");
  for (int c = 0; c < 24; ++c) picture.cells[24 + c].character = 0xCD;  // a frame's line
  Put(&picture, 0, 2, "abc defghijklmnop");
  Put(&picture, 0, 3, "fits on12");
  const std::vector<std::string> rows = RenderTerminalRows(picture, 12, 4);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(Plain(rows[0]), "Hit any key\u00bb");
  EXPECT_EQ(Plain(rows[1]),
            "\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550")
      << "lines are cut where the terminal ends";
  EXPECT_EQ(Plain(rows[2]), "abc        \u00bb");
  EXPECT_EQ(Plain(rows[3]), "fits on12   ") << "nothing left out, no mark";
}

TEST(TerminalRenderTest, AllBlackIsABlankScreen) {
  platform::Picture picture = TextPicture(4, 2);
  Put(&picture, 0, 0, "hid");
  picture.rgb.assign(picture.rgb.size(), 0);  // video signal off
  for (const std::string& row : RenderTerminalRows(picture, 4, 2)) EXPECT_EQ(Plain(row), "    ");
}

// Graphics are braille dots in the foreground colour.
TEST(TerminalRenderTest, GraphicsAreBrailleDots) {
  // 64x48 dots on a 32x12 terminal: one dot per braille dot.
  ASSERT_EQ(FitCellBox(32, 12).columns, 32);
  ASSERT_EQ(FitCellBox(32, 12).rows, 12);
  platform::Picture picture = GraphicsPicture(64, 48);
  Dot(&picture, 0, 0, 0x55, 0xFF, 0xFF);    // top left dot, light cyan
  Dot(&picture, 63, 47, 0x55, 0xFF, 0xFF);  // bottom right dot
  std::vector<std::string> rows = RenderTerminalRows(picture, 32, 12);
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(rows[0].find("\x1b[0;96;40m\u2801"), std::string("\x1b[0m").size()) << rows[0];
  EXPECT_NE(rows[11].find("\u2880"), std::string::npos) << rows[11];
  EXPECT_EQ(Plain(rows[5]), std::string(32, ' '));
}

TEST(TerminalRenderTest, ShrunkGraphicsKeepThinLinesAndTheShape) {
  // 640x200 on a 80x24 terminal: 4:3 takes 64 columns, centred.
  CellBox box = FitCellBox(80, 24);
  EXPECT_EQ(box.columns, 64);
  EXPECT_EQ(box.rows, 24);
  EXPECT_EQ(FitCellBox(200, 30).columns, 80);
  EXPECT_EQ(FitCellBox(200, 30).rows, 30);

  platform::Picture picture = GraphicsPicture(640, 200);
  for (int x = 0; x < 640; x += 2) Dot(&picture, x, 100, 0xFF, 0xFF, 0xFF);  // a dotted axis
  std::vector<std::string> rows = RenderTerminalRows(picture, 80, 24);
  int lit = 0;
  for (const std::string& row : rows) {
    std::string plain = Plain(row);
    // Every cell of the axis row shows the line.
    for (std::size_t i = 0; i + 2 < plain.size(); ++i) {
      if (static_cast<unsigned char>(plain[i]) == 0xE2 &&
          (static_cast<unsigned char>(plain[i + 1]) & 0xFC) == 0xA0) {
        ++lit;
      }
    }
  }
  EXPECT_EQ(lit, 64);
  EXPECT_EQ(Plain(rows[12]).substr(0, 8), std::string(8, ' ')) << "the box is centred";
}

// A VGA graph as the program draws it: the status line on top, a label,
// the function line at the bottom, a dotted axis and a curve between.
platform::IndexedPicture GraphScreen() {
  platform::IndexedPicture picture = host_testing::GraphicsPicture(640, 480, 1);
  host_testing::DrawGlyphText(&picture, 0, 0, 16, "Alt+ F=FuncEdit P=Plot", 14, 1);
  host_testing::DrawGlyphText(&picture, 4, 4, 16, "10", 14, 1);
  host_testing::DrawGlyphText(&picture, 0, 29, 16, "Fcn(X) = x", 14, 1);
  for (int x = 72; x < 640; x += 2) host_testing::SetDot(&picture, x, 229, 14);
  for (int x = 100; x < 600; ++x) host_testing::SetDot(&picture, x, 400 - x / 2, 14);
  return picture;
}

TEST(TerminalRenderTest, TextOnGraphicsIsCharactersAndTheRestDots) {
  for (TerminalGraphics graphics : {TerminalGraphics::kBraille, TerminalGraphics::kBlocks}) {
    SCOPED_TRACE(graphics == TerminalGraphics::kBraille ? "braille" : "blocks");
    for (int rows : {24, 30, 40}) {
      SCOPED_TRACE(rows);
      std::vector<std::string> out = host::RenderTerminalRows(GraphScreen(), 80, rows, graphics);
      ASSERT_EQ(out.size(), static_cast<std::size_t>(rows));
      const int top = rows > 30 ? (rows - 30) / 2 : 0;
      EXPECT_EQ(Plain(out[top]).substr(0, 22), "Alt+ F=FuncEdit P=Plot");
      // Yellow on blue, as drawn.
      EXPECT_EQ(out[top].find("\x1b[0;93;44mAlt+"), std::string("\x1b[0m").size()) << out[top];
      EXPECT_EQ(Plain(out[top + std::min(rows, 30) - 1]).substr(0, 10), "Fcn(X) = x");
      bool label = false;
      int dotted = 0;
      for (const std::string& row : out) {
        const std::string plain = Plain(row);
        label = label || plain.find("    10 ") == 0;
        dotted += plain.find(graphics == TerminalGraphics::kBraille ? "\xe2\xa0" : "\xe2\x96") !=
                  std::string::npos;
      }
      EXPECT_TRUE(label);
      EXPECT_GE(dotted, rows / 3) << "the curve goes through many rows";
    }
  }
}

TEST(TerminalRenderTest, BlocksAreHalvesInTheirColours) {
  // 16x8 dots on an 8x4 terminal with nothing else: each cell 2x2 dots,
  // one dot per half.
  platform::IndexedPicture picture = host_testing::GraphicsPicture(16, 8, 0);
  host_testing::SetDot(&picture, 0, 0, 12);  // light red, upper half of cell 0
  host_testing::SetDot(&picture, 2, 1, 10);  // light green, lower half of cell 1
  host_testing::SetDot(&picture, 4, 0, 9);   // both halves of cell 2: a full block
  host_testing::SetDot(&picture, 4, 1, 9);
  host_testing::SetDot(&picture, 6, 0, 12);  // upper red, lower green
  host_testing::SetDot(&picture, 6, 1, 10);
  std::vector<std::string> rows =
      host::RenderTerminalRows(picture, 8, 3, TerminalGraphics::kBlocks);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(Plain(rows[0]), "\u2580\u2584\u2588\u2584    ");
  EXPECT_NE(rows[0].find("\x1b[0;91;40m\u2580"), std::string::npos) << rows[0];
  EXPECT_NE(rows[0].find("\x1b[0;92;40m\u2584"), std::string::npos) << rows[0];
  EXPECT_NE(rows[0].find("\x1b[0;92;101m\u2584"), std::string::npos) << rows[0];
}

// A run's pictures one after another: each frame the painter draws from
// what changed is the frame of that picture drawn alone.
TEST(TerminalRenderTest, APainterDrawsEachPictureAsItWouldAlone) {
  std::vector<platform::IndexedPicture> pictures;
  platform::IndexedPicture picture = GraphScreen();
  pictures.push_back(picture);
  host_testing::DrawGlyphText(&picture, 10, 29, 16, "^2 + 1", 14, 1);  // typed
  pictures.push_back(picture);
  for (int x = 0; x < 8; ++x) host_testing::SetDot(&picture, 80 + x, 29 * 16 + 12, 14);  // cursor
  pictures.push_back(picture);
  host_testing::DrawGlyphText(&picture, 0, 0, 16, "Operator Set: [+,-,*,/,^] . . . Hit", 14, 1);
  pictures.push_back(picture);
  for (int x = 100; x < 600; ++x) host_testing::SetDot(&picture, x, 100 + x / 7, 12);  // a curve
  pictures.push_back(picture);
  host_testing::DrawGlyphText(&picture, 4, 4, 16, "  ", 14, 1);  // the label gone: a new layout
  pictures.push_back(picture);
  host_testing::DrawGlyphText(&picture, 30, 20, 16, "-10", 14, 1);  // a new one
  pictures.push_back(picture);
  platform::IndexedPicture recoloured = picture;  // Alt-L: other colours
  platform::SetColour(&recoloured, 1, platform::kIrgbColours[4]);
  pictures.push_back(recoloured);
  platform::IndexedPicture dark = picture;  // the display off
  for (auto& colour : dark.palette) colour[0] = colour[1] = colour[2] = 0;
  pictures.push_back(dark);
  pictures.push_back(picture);
  platform::IndexedPicture text = Indexed(TextPicture(80, 25));  // a text screen between
  pictures.push_back(text);
  pictures.push_back(picture);
  // More rows of text than the terminal has rows: one text a terminal row,
  // the longest; a longer text elsewhere changes which one.
  for (int r = 1; r < 29; ++r) {
    host_testing::DrawGlyphText(&picture, r % 2 == 0 ? 2 : 60, r, 16, "ab", 14, 1);
  }
  pictures.push_back(picture);
  for (int r = 1; r < 29; r += 2) {
    host_testing::DrawGlyphText(&picture, 20, r, 16, "abcdefgh", 14, 1);
  }
  pictures.push_back(picture);
  for (int r = 2; r < 29; r += 2) {
    host_testing::DrawGlyphText(&picture, 40, r, 16, "abcdefghijklmnop", 14, 1);
  }
  pictures.push_back(picture);
  for (int y = 0; y < 300; ++y) {  // most dots another colour: another ground
    for (int x = 0; x < 640; ++x) host_testing::SetDot(&picture, x, y, 2);
  }
  pictures.push_back(picture);
  pictures.push_back(picture);  // nothing changed

  struct Size {
    int columns, rows;
  };
  const std::vector<Size> sizes = {{80, 24}, {60, 20}, {40, 12}, {120, 40}};
  for (TerminalGraphics graphics : {TerminalGraphics::kBraille, TerminalGraphics::kBlocks}) {
    for (const Size& size : sizes) {
      SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
      TerminalPainter painter;
      for (std::size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_EQ(painter.Paint(pictures[i], size.columns, size.rows, graphics),
                  host::RenderTerminalRows(pictures[i], size.columns, size.rows, graphics))
            << "picture " << i;
      }
    }
    // The terminal resized between pictures.
    TerminalPainter painter;
    for (std::size_t i = 0; i < 3 * pictures.size(); ++i) {
      const Size& size = sizes[i % sizes.size()];
      const platform::IndexedPicture& p = pictures[i / 3];
      EXPECT_EQ(painter.Paint(p, size.columns, size.rows, graphics),
                host::RenderTerminalRows(p, size.columns, size.rows, graphics))
          << "step " << i;
    }
  }
}

}  // namespace
}  // namespace host
