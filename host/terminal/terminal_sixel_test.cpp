#include "host/terminal/terminal_sixel.h"

#include <gtest/gtest.h>
#include <sixel.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/testing/graphics_picture.h"

namespace host {
namespace {

// The image read back with libsixel's decoder: palette indices and RGB.
struct Decoded {
  int width = 0, height = 0;
  std::vector<uint8_t> indices;
  std::vector<uint8_t> palette;  // RGB
};

Decoded Decode(const std::string& sixel) {
  Decoded decoded;
  unsigned char* pixels = nullptr;
  unsigned char* palette = nullptr;
  int colours = 0;
  std::string bytes = sixel;
  const SIXELSTATUS status = sixel_decode_raw(
      reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size()), &pixels,
      &decoded.width, &decoded.height, &palette, &colours, nullptr);
  EXPECT_TRUE(SIXEL_SUCCEEDED(status));
  if (pixels != nullptr) {
    decoded.indices.assign(pixels, pixels + decoded.width * decoded.height);
    decoded.palette.assign(palette, palette + colours * 3);
  }
  std::free(pixels);
  std::free(palette);
  return decoded;
}

TEST(TerminalSixelTest, TheBoxIsThe43PictureAboveTheLastRow) {
  struct Case {
    int columns, rows, cellWidth, cellHeight;
    SixelBox box;
  };
  const Case cases[] = {
      {80, 25, 10, 20, {8, 0, 640, 480}},    // 24 rows of 20 pixels above the last
      {100, 31, 10, 20, {10, 0, 800, 600}},  // as wide as the rows allow
      {80, 50, 10, 20, {0, 9, 800, 600}},    // room down: centred
      {40, 12, 9, 18, {5, 0, 264, 198}},
      // A window said to be 65535 pixels a side: the image is kept to 4096.
      {80, 25, 819, 2621, {37, 11, 4096, 3072}},
      {1, 2, 65535, 65535, {0, 0, 4096, 3072}},
  };
  for (const Case& c : cases) {
    const SixelBox box = FitSixelBox(c.columns, c.rows, c.cellWidth, c.cellHeight);
    EXPECT_EQ(box.column, c.box.column) << c.columns << "x" << c.rows;
    EXPECT_EQ(box.row, c.box.row) << c.columns << "x" << c.rows;
    EXPECT_EQ(box.width, c.box.width) << c.columns << "x" << c.rows;
    EXPECT_EQ(box.height, c.box.height) << c.columns << "x" << c.rows;
  }
}

// The sixel image has the picture's colours, and lines one dot thin survive
// the shrinking.
TEST(TerminalSixelTest, KeepsColoursAndThinLines) {
  platform::IndexedPicture picture = host_testing::GraphicsPicture(640, 480, 1);
  for (int x = 0; x < 640; ++x) host_testing::SetDot(&picture, x, 241, 14);  // one row
  for (int y = 0; y < 480; ++y) host_testing::SetDot(&picture, 357, y, 12);  // one column
  const std::string sixel = EncodeSixel(picture, 320, 240);
  ASSERT_EQ(sixel.rfind("\x1bP", 0), 0u);
  ASSERT_EQ(sixel.substr(sixel.size() - 2), "\x1b\\");
  const Decoded decoded = Decode(sixel);
  ASSERT_EQ(decoded.width, 320);
  ASSERT_EQ(decoded.height, 240);
  int rowDots = 0, columnDots = 0;
  for (int x = 0; x < 320; ++x) rowDots += decoded.indices[120 * 320 + x] == 14;
  for (int y = 0; y < 240; ++y) columnDots += decoded.indices[y * 320 + 178] == 12;
  EXPECT_EQ(rowDots, 319) << "all but where the column crosses";
  EXPECT_EQ(columnDots, 240);
  // Yellow as the IRGB yellow, to the percent the format holds.
  ASSERT_GE(decoded.palette.size(), 15u * 3);
  EXPECT_NEAR(decoded.palette[14 * 3 + 0], 0xFF, 2);
  EXPECT_NEAR(decoded.palette[14 * 3 + 1], 0xFF, 2);
  EXPECT_NEAR(decoded.palette[14 * 3 + 2], 0x55, 2);
}

}  // namespace
}  // namespace host
