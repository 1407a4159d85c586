/*
 * Writes pictures with WritePng into a temporary directory and checks what comes out. Read decodes
 * a file with libpng into a ReadBack, so both the pixels and the format chosen for them can be
 * compared with the source picture. RgbPicture makes repeatable pictures with a known number of
 * colours, which decides the bit depth and colour type to expect. The last tests cover replacing
 * an existing file, writing to a device, and the reasons given on failure.
 */
#include "host/png_file.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/testing/temp_dir.h"

namespace host {
namespace {

// A file as libpng reads it back: its header fields and its pixels as RGB
// (or grey) bytes, whatever the file stores.
struct ReadBack {
  // Stays false until the whole file has been decoded with the expected bytes a pixel, so tests
  // check it before the other fields.
  bool ok = false;
  int width = 0;
  int height = 0;
  int bitDepth = 0;
  int colourType = -1;
  int paletteSize = 0;
  png_uint_32 pixelsPerMetre = 0;  // 0: no pHYs chunk
  std::vector<uint8_t> pixels;
};

// `grey` converts nothing: it says how many bytes a pixel the decoded rows must have, 1 instead of
// 3, for ok to be true.
ReadBack Read(const std::string& path, bool grey = false) {
  ReadBack back;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return back;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, so a failure in a read below ends with the
  // structures freed, the file closed and ok false.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    back.ok = false;
    return back;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  back.width = static_cast<int>(png_get_image_width(png, info));
  back.height = static_cast<int>(png_get_image_height(png, info));
  back.bitDepth = png_get_bit_depth(png, info);
  back.colourType = png_get_color_type(png, info);
  png_colorp palette = nullptr;
  // libpng returns 0 here when the file has no palette.
  if (png_get_PLTE(png, info, &palette, &back.paletteSize) == 0) back.paletteSize = 0;
  png_uint_32 x = 0, y = 0;
  int unit = 0;
  // A density counts when its unit is the metre and both axes agree; otherwise pixelsPerMetre
  // stays 0.
  if (png_get_pHYs(png, info, &x, &y, &unit) != 0 && unit == PNG_RESOLUTION_METER && x == y) {
    back.pixelsPerMetre = x;
  }
  // The header fields were taken above, so they describe the file as stored. These conversions
  // change just the decoded pixels, and must be set before png_read_update_info for the row size
  // below to include them.
  if (back.colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (back.bitDepth < 8) png_set_packing(png);
  png_read_update_info(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  back.pixels.resize(rowBytes * back.height);
  std::vector<png_bytep> rows(back.height);
  // The rows lie end to end without padding, the layout of PngImage::pixels, so the two vectors
  // compare directly.
  for (int r = 0; r < back.height; ++r) rows[r] = back.pixels.data() + rowBytes * r;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  back.ok = rowBytes == static_cast<std::size_t>(back.width) * (grey ? 1 : 3);
  return back;
}

// Every colour of `colours` somewhere, in runs and in mixed stretches.
PngImage RgbPicture(int width, int height, int colours) {
  PngImage image;
  image.width = width;
  image.height = height;
  image.channels = 3;
  for (int i = 0; i < width * height; ++i) {
    // The first `colours` pixels take each colour once, so the picture needs at least that many
    // pixels. After them, with 5 colours, pixel 5 gets (1 + 25) % 5 = 1 and pixel 6 gets (1 + 36)
    // % 5 = 2.
    const int colour = i < colours ? i : (i / 5 + i * i) % colours;
    image.pixels.push_back(static_cast<uint8_t>(colour));
    // The high byte keeps colours above 255 distinct: colour 0 is (0, 0, 255) and colour 256 is
    // (0, 1, 255).
    image.pixels.push_back(static_cast<uint8_t>(colour >> 8));
    image.pixels.push_back(static_cast<uint8_t>(255 - colour));
  }
  return image;
}

TEST(PngFileTest, RgbPicturesOfFewColoursGoOutIndexedAndReadBackTheSame) {
  // The counts sit on both sides of each limit: 2 and 3, 4 and 5, 16 and 17, 256 and 257.
  const struct {
    int colours;
    int bitDepth;  // 8 with colour type RGB: more than 256 colours
    int colourType;
  } cases[] = {{1, 1, PNG_COLOR_TYPE_PALETTE},  {2, 1, PNG_COLOR_TYPE_PALETTE},
               {3, 2, PNG_COLOR_TYPE_PALETTE},  {4, 2, PNG_COLOR_TYPE_PALETTE},
               {5, 4, PNG_COLOR_TYPE_PALETTE},  {16, 4, PNG_COLOR_TYPE_PALETTE},
               {17, 8, PNG_COLOR_TYPE_PALETTE}, {256, 8, PNG_COLOR_TYPE_PALETTE},
               {257, 8, PNG_COLOR_TYPE_RGB}};
  host_testing::TempDir dir;
  for (const auto& c : cases) {
    // Widths that end rows in the middle of a byte, of a word and on one.
    for (int width : {1, 7, 9, 13, 64, 321}) {
      SCOPED_TRACE(std::to_string(c.colours) + " colours, width " + std::to_string(width));
      // Forty rows give width 7 its 280 pixels, enough for 257 colours; width 1 has 40, enough for
      // 17 but not for 256.
      const int height = c.colours > 16 ? 40 : 3;
      if (width * height < c.colours) continue;  // no room for them all
      const PngImage image = RgbPicture(width, height, c.colours);
      const std::string path = dir.File("picture.png");
      std::string error;
      ASSERT_TRUE(WritePng(path, image, &error)) << error;
      const ReadBack back = Read(path);
      ASSERT_TRUE(back.ok);
      EXPECT_EQ(back.width, width);
      EXPECT_EQ(back.height, height);
      EXPECT_EQ(back.colourType, c.colourType);
      EXPECT_EQ(back.bitDepth, c.bitDepth);
      if (c.colourType == PNG_COLOR_TYPE_PALETTE) {
        EXPECT_EQ(back.paletteSize, c.colours);
      }
      EXPECT_EQ(back.pixels, image.pixels);
    }
  }
}

TEST(PngFileTest, IndexedPicturesKeepOnlyTheColoursTheyUse) {
  // A card's palette of 16 with two entries in use, one of them twice over
  // (entries 1 and 9 the same blue): one bit a pixel.
  PngIndexedImage image;
  // At one bit a pixel, 70 pixels fill eight bytes and six bits of a ninth, so each row ends
  // inside a byte.
  image.width = 70;
  image.height = 5;
  for (int i = 0; i < 16; ++i) {
    image.palette.push_back({static_cast<uint8_t>(i * 16), static_cast<uint8_t>(i), 7});
  }
  // Equal colours must merge in the file's palette: indices 1, 9 and 14 are used below, yet two
  // colours are expected.
  image.palette[9] = image.palette[1];
  std::vector<uint8_t> expected;
  for (int i = 0; i < image.width * image.height; ++i) {
    const uint8_t index = i % 11 == 0 ? 14 : (i % 3 == 0 ? 9 : 1);
    image.indices.push_back(index);
    expected.insert(expected.end(), image.palette[index].begin(), image.palette[index].end());
  }
  host_testing::TempDir dir;
  std::string error;
  ASSERT_TRUE(WritePng(dir.File("screen.png"), image, &error)) << error;
  const ReadBack back = Read(dir.File("screen.png"));
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.colourType, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(back.bitDepth, 1);
  EXPECT_EQ(back.paletteSize, 2);
  EXPECT_EQ(back.pixels, expected);
}

TEST(PngFileTest, GreyPagesKeepTheirLevelsAndResolutionOverManyDataChunks) {
  // Big enough for several IDAT chunks, and levels no byte run can hide.
  PngImage page;
  // 576,000 pixels of one byte, against IDAT chunks of at most 65,536 bytes.
  page.width = 1920;
  page.height = 300;
  page.channels = 1;
  page.dotsPerInch = 240;
  for (int i = 0; i < page.width * page.height; ++i) {
    // The unsigned product wraps at 32 bits and its top byte is the level: pixel 0 gets 0, pixel 1
    // gets 0x9E.
    page.pixels.push_back(static_cast<uint8_t>((i * 2654435761u) >> 24));
  }
  host_testing::TempDir dir;
  std::string error;
  ASSERT_TRUE(WritePng(dir.File("page.png"), page, &error)) << error;
  const ReadBack back = Read(dir.File("page.png"), /*grey=*/true);
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.colourType, PNG_COLOR_TYPE_GRAY);
  EXPECT_EQ(back.bitDepth, 8);
  EXPECT_EQ(back.pixelsPerMetre, 9449u);  // 240 / 0.0254, rounded
  EXPECT_EQ(back.pixels, page.pixels);
}

TEST(PngFileTest, AnOlderLongerFileIsReplacedWholeAndDevicesTakeTheBytes) {
  host_testing::TempDir dir;
  const PngImage image = RgbPicture(64, 8, 5);
  std::string error;
  ASSERT_TRUE(WritePng(dir.File("fresh.png"), image, &error)) << error;
  const std::string fresh = host_testing::ReadFile(dir.File("fresh.png"));
  // Far longer than the new picture's file, so any bytes left over from the old one would make the
  // comparison with the fresh file fail.
  host_testing::WriteFile(dir.File("old.png"), std::string(100000, 'x'));
  ASSERT_TRUE(WritePng(dir.File("old.png"), image, &error)) << error;
  EXPECT_EQ(host_testing::ReadFile(dir.File("old.png")), fresh);
  EXPECT_TRUE(WritePng("/dev/null", image, &error)) << error;
}

TEST(PngFileTest, BadPicturesAndUnwritablePathsFailWithAReason) {
  host_testing::TempDir dir;
  std::string error;
  PngImage empty;
  EXPECT_FALSE(WritePng(dir.File("a.png"), empty, &error));
  EXPECT_EQ(error, "no picture to write");

  PngImage shortOfPixels = RgbPicture(4, 4, 3);
  // Leaves 47 bytes where 4 * 4 * 3 = 48 are required; the size must match exactly.
  shortOfPixels.pixels.pop_back();
  EXPECT_FALSE(WritePng(dir.File("b.png"), shortOfPixels, &error));
  EXPECT_EQ(error, "no picture to write");

  PngIndexedImage outside;
  outside.width = 2;
  outside.height = 1;
  outside.palette = {{0, 0, 0}};
  // The sizes are consistent, so this gets past the first checks and fails when the used indices
  // are looked up in the palette.
  outside.indices = {0, 1};  // index 1 has no colour
  EXPECT_FALSE(WritePng(dir.File("c.png"), outside, &error));
  EXPECT_EQ(error, "a pixel's colour is not in the palette");

  const PngImage fine = RgbPicture(4, 4, 3);
  // The directory does not exist: the reason must be the system's own text, and no file may
  // appear.
  EXPECT_FALSE(WritePng(dir.File("missing/d.png"), fine, &error));
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_FALSE(host_testing::FileExists(dir.File("missing/d.png")));
}

}  // namespace
}  // namespace host
