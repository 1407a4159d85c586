#include "host/terminal/terminal_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/testing/graphics_picture.h"
#include "platform/render.h"

namespace host {
namespace {

using host_testing::SetDot;

std::string Print(const std::vector<ImageRect>& rects) {
  std::string out;
  for (const ImageRect& r : rects) {
    out += "(" + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) +
           "x" + std::to_string(r.height) + ")";
  }
  return out;
}

TEST(TerminalImageTest, AnUpdateGivesWhatChangedAndTheImageStaysTheFreshOne) {
  struct Size {
    int width, height;
  };
  // The same size, enlarged, and shrunk.
  for (const Size& size : {Size{640, 480}, Size{1280, 960}, Size{320, 240}}) {
    SCOPED_TRACE(std::to_string(size.width));
    platform::IndexedPicture picture = host_testing::GraphicsPicture(640, 480, 1);
    for (int x = 0; x < 640; x += 2) SetDot(&picture, x, 240, 14);  // an axis
    ScaledImage image;
    std::vector<ImageRect> changed;
    image.Update(picture, size.width, size.height, 20, &changed);
    EXPECT_EQ(Print(changed), Print({{0, 0, size.width, size.height}})) << "the first time: all";
    image.Update(picture, size.width, size.height, 20, &changed);
    EXPECT_TRUE(changed.empty()) << Print(changed);

    // Two changes far apart: a rectangle each, as wide and high as they
    // reach in the image.
    const int scale100 = size.width * 100 / 640;  // image pixels per dot, in hundredths
    for (int x = 100; x < 108; ++x) SetDot(&picture, x, 10, 12);
    SetDot(&picture, 500, 400, 12);
    image.Update(picture, size.width, size.height, 20, &changed);
    ASSERT_EQ(changed.size(), 2u) << Print(changed);
    // Where the dots fall in the image, in whole image pixels.
    const int firstX = 100 * scale100 / 100;
    const int firstWidth = 8 * scale100 / 100;
    const int firstY = 10 * scale100 / 100;
    const int secondX = 500 * scale100 / 100;
    EXPECT_NEAR(changed[0].x, firstX, 1);
    EXPECT_NEAR(changed[0].width, firstWidth, 2);
    EXPECT_NEAR(changed[0].y, firstY, 1);
    EXPECT_NEAR(changed[1].x, secondX, 1);
    EXPECT_LE(changed[1].width, 2 * scale100 / 100 + 1);

    ScaledImage fresh;
    std::vector<ImageRect> all;
    fresh.Update(picture, size.width, size.height, 20, &all);
    EXPECT_EQ(image.dots(), fresh.dots());

    // Another palette: all of it.
    platform::SetColour(&picture, 12, platform::kIrgbColours[2]);
    image.Update(picture, size.width, size.height, 20, &changed);
    EXPECT_EQ(Print(changed), Print({{0, 0, size.width, size.height}}));
  }
}

TEST(TerminalImageTest, AnotherGroundReadsEveryPatchAgain) {
  // Shrunk, a patch shows its commonest colour other than the ground: when
  // most dots take another colour, patches far from the change show
  // differently, and the image is still the fresh one.
  platform::IndexedPicture picture = host_testing::GraphicsPicture(64, 48, 1);
  for (int y = 0; y < 48; y += 2) SetDot(&picture, 5, y, 14);
  ScaledImage image;
  std::vector<ImageRect> changed;
  image.Update(picture, 32, 24, 4, &changed);
  for (int y = 0; y < 30; ++y) {
    for (int x = 8; x < 64; ++x) SetDot(&picture, x, y, 2);
  }
  image.Update(picture, 32, 24, 4, &changed);
  ScaledImage fresh;
  std::vector<ImageRect> all;
  fresh.Update(picture, 32, 24, 4, &all);
  EXPECT_EQ(image.dots(), fresh.dots());
  ASSERT_FALSE(changed.empty());
  EXPECT_EQ(changed.back().y + changed.back().height, 24) << "the column below the change too";
}

TEST(TerminalImageTest, PartsStartOnACellAndHoldWholeBands) {
  struct Case {
    const char* name;
    int band;
    std::vector<ImageRect> changed;
    std::vector<ImageRect> parts;
  };
  const Case cases[] = {
      {"a change within one cell", 6, {{23, 45, 4, 3}}, {{20, 40, 7, 12}}},
      {"at the image's foot: to its end", 6, {{5, 470, 10, 9}}, {{0, 460, 15, 19}}},
      {"two apart", 6, {{0, 0, 640, 10}, {100, 400, 8, 16}}, {{0, 0, 640, 12}, {100, 400, 8, 18}}},
      {"one's bands reaching into the next", 6, {{0, 0, 10, 17}, {30, 18, 5, 2}}, {{0, 0, 35, 24}}},
      {"bands of a pixel: from the cell to the change's end",
       1,
       {{23, 45, 4, 3}},
       {{20, 40, 7, 8}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Print(CellRects(c.changed, 10, 20, c.band, 479)), Print(c.parts)) << c.name;
  }
}

}  // namespace
}  // namespace host
