#include "host/pictures/icon_drawing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace host {
namespace {

constexpr uint32_t kBlue = 0x0000AA;
constexpr uint32_t kYellow = 0xFFFF55;
constexpr uint32_t kRed = 0xAA0000;

platform::Picture Filled(int width, int height, uint32_t colour) {
  platform::Picture picture;
  picture.width = width;
  picture.height = height;
  picture.rgb.resize(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < picture.rgb.size(); i += 3) {
    picture.rgb[i] = static_cast<uint8_t>(colour >> 16);
    picture.rgb[i + 1] = static_cast<uint8_t>(colour >> 8);
    picture.rgb[i + 2] = static_cast<uint8_t>(colour);
  }
  return picture;
}

void Set(platform::Picture* picture, int x, int y, uint32_t colour) {
  uint8_t* dot = &picture->rgb[(static_cast<std::size_t>(y) * picture->width + x) * 3];
  dot[0] = static_cast<uint8_t>(colour >> 16);
  dot[1] = static_cast<uint8_t>(colour >> 8);
  dot[2] = static_cast<uint8_t>(colour);
}

uint32_t Pixel(const PngImage& icon, int x, int y) {
  const uint8_t* p = &icon.pixels[(static_cast<std::size_t>(y) * icon.width + x) * 3];
  return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
}

// A line one dot thin still shows at an eighth of the size, in every icon
// pixel it crosses and in no other.
TEST(IconDrawingTest, AThinLineShowsInEveryPixelItCrossesAtAnySize) {
  platform::Picture picture = Filled(100, 80, kBlue);
  for (int i = 0; i < 64; ++i) Set(&picture, 10 + i, 5 + i, kYellow);  // a diagonal
  const IconSquare square = {10, 5, 64};
  const PngImage icon = DrawIcon(picture, square, 8);
  ASSERT_EQ(icon.width, 8);
  ASSERT_EQ(icon.height, 8);
  ASSERT_EQ(icon.channels, 3);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(Pixel(icon, x, y), x == y ? kYellow : kBlue) << x << "," << y;
    }
  }
}

// The ground is the square's commonest colour, whichever it is; a pixel
// with dots of two other colours takes the commoner of them, even where
// the ground has most of its block.
TEST(IconDrawingTest, PixelsTakeTheirBlocksCommonestColour) {
  platform::Picture picture = Filled(40, 40, kYellow);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) Set(&picture, x, y, kBlue);
  }
  Set(&picture, 20, 0, kRed);  // the top right block: one red dot
  for (int y = 20; y < 23; ++y) Set(&picture, 0, y, kBlue);
  Set(&picture, 1, 20, kRed);  // the bottom left: three blue, one red
  const PngImage icon = DrawIcon(picture, {0, 0, 40}, 2);
  EXPECT_EQ(Pixel(icon, 0, 0), kBlue);
  EXPECT_EQ(Pixel(icon, 1, 0), kRed);
  EXPECT_EQ(Pixel(icon, 0, 1), kBlue);
  EXPECT_EQ(Pixel(icon, 1, 1), kYellow);
}

// The square is a whole multiple of the icon's size, centred within the
// picture.
TEST(IconDrawingTest, SquareIsAWholeMultipleOfTheSize) {
  struct Case {
    int width, height;
    int centreX, centreY;
    int mostSide, size;
    IconSquare square;
  };
  const Case cases[] = {
      {640, 480, 355, 228, 400, 16, {155, 28, 400}},  // 25 dots a pixel
      {640, 480, 355, 228, 400, 48, {163, 36, 384}},  // 8
      {640, 480, 355, 228, 400, 256, {227, 100, 256}},
      {640, 480, 355, 228, 100, 256, {227, 100, 256}},  // never below one dot a pixel
      {640, 200, 320, 100, 400, 64, {224, 4, 192}},     // no taller than the picture
      {640, 480, 10, 470, 400, 16, {0, 80, 400}},       // moved inside at an edge
      {640, 480, 630, 5, 400, 16, {240, 0, 400}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.centreX << ","
                                    << c.centreY << " size " << c.size);
    const IconSquare square = IconSquareAround(Filled(c.width, c.height, kBlue), c.centreX,
                                               c.centreY, c.mostSide, c.size);
    EXPECT_EQ(square.left, c.square.left);
    EXPECT_EQ(square.top, c.square.top);
    EXPECT_EQ(square.side, c.square.side);
  }
}

}  // namespace
}  // namespace host
