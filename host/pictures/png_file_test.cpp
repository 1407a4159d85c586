#include "host/pictures/png_file.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/testing/temp_dir.h"

namespace host {
namespace {

// A file as libpng reads it back: its header fields and its pixels as RGB
// (or grey) bytes, whatever the file stores.
struct ReadBack {
  bool ok = false;
  int width = 0;
  int height = 0;
  int bitDepth = 0;
  int colourType = -1;
  int paletteSize = 0;
  png_uint_32 pixelsPerMetre = 0;  // 0: no pHYs chunk
  std::vector<uint8_t> pixels;
};

ReadBack Read(const std::string& path, bool grey = false) {
  ReadBack back;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return back;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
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
  if (png_get_PLTE(png, info, &palette, &back.paletteSize) == 0) back.paletteSize = 0;
  png_uint_32 x = 0, y = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &x, &y, &unit) != 0 && unit == PNG_RESOLUTION_METER && x == y) {
    back.pixelsPerMetre = x;
  }
  if (back.colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (back.bitDepth < 8) png_set_packing(png);
  png_read_update_info(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  back.pixels.resize(rowBytes * back.height);
  std::vector<png_bytep> rows(back.height);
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
    const int colour = i < colours ? i : (i / 5 + i * i) % colours;
    image.pixels.push_back(static_cast<uint8_t>(colour));
    image.pixels.push_back(static_cast<uint8_t>(colour >> 8));
    image.pixels.push_back(static_cast<uint8_t>(255 - colour));
  }
  return image;
}

// An RGB picture of up to 256 colours goes out indexed, at the bit depth its
// colours need (more go out as RGB), and reads back the same.
TEST(PngFileTest, FewColoursGoOutIndexed) {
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
  image.width = 70;
  image.height = 5;
  for (int i = 0; i < 16; ++i) {
    image.palette.push_back({static_cast<uint8_t>(i * 16), static_cast<uint8_t>(i), 7});
  }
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

// The payloads of a PNG file's IDAT chunks, one string each.
std::vector<std::string> ImageDataChunks(const std::string& file) {
  std::vector<std::string> chunks;
  auto word = [&file](std::size_t at) {
    uint32_t value = 0;
    for (int k = 0; k < 4; ++k) value = value << 8 | static_cast<uint8_t>(file[at + k]);
    return value;
  };
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const uint32_t size = word(at);
    if (file.compare(at + 4, 4, "IDAT") == 0) chunks.push_back(file.substr(at + 8, size));
    at += 12 + size;
  }
  return chunks;
}

// A picture handed over row by row, each row a fresh copy that is gone
// when the next one is asked for.
class CopiedRows final : public PngIndexedRows {
 public:
  explicit CopiedRows(const PngIndexedImage& image) : image_(image) {}
  int width() const override { return image_.width; }
  int height() const override { return image_.height; }
  int paletteSize() const override { return static_cast<int>(image_.palette.size()); }
  const uint8_t* colour(int index) const override { return image_.palette[index].data(); }
  const uint8_t* Row(int y) override {
    row_.assign(image_.indices.begin() + static_cast<std::ptrdiff_t>(y) * image_.width,
                image_.indices.begin() + static_cast<std::ptrdiff_t>(y + 1) * image_.width);
    return row_.data();
  }

 private:
  const PngIndexedImage& image_;
  std::vector<uint8_t> row_;
};

// Rows handed over one at a time make one stream, cut into chunks as if it
// had been written whole.
TEST(PngFileTest, RowsOneAtATimeMakeTheWholeStream) {
  // Packed image data of 1, 2, 4 and 8 bits a pixel, below and above the
  // 64 KiB that zlib once took in one piece, and a stream long enough for
  // several chunks.
  const struct {
    int colours, width, height;
  } cases[] = {{2, 640, 480}, {4, 320, 200}, {16, 640, 480}, {16, 1200, 900}, {200, 500, 300}};
  host_testing::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.colours) + " colours, " + std::to_string(c.width) + "x" +
                 std::to_string(c.height));
    PngIndexedImage image;
    image.width = c.width;
    image.height = c.height;
    for (int i = 0; i < c.colours; ++i) {
      image.palette.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(i * 7), 0});
    }
    for (int i = 0; i < c.width * c.height; ++i) {
      const uint32_t scrambled = (static_cast<uint32_t>(i) * 2654435761u) >> 20;
      image.indices.push_back(
          static_cast<uint8_t>((i / 40) % 4 == 0 ? scrambled % c.colours : (i / 3000) % c.colours));
    }
    image.indices[0] = static_cast<uint8_t>(c.colours - 1);
    std::string error;
    ASSERT_TRUE(WritePng(dir.File("whole.png"), image, &error)) << error;
    CopiedRows rows(image);
    ASSERT_TRUE(WritePng(dir.File("rows.png"), rows, &error)) << error;
    const std::string file = host_testing::ReadFile(dir.File("rows.png"));
    EXPECT_EQ(file, host_testing::ReadFile(dir.File("whole.png")));
    const ReadBack back = Read(dir.File("rows.png"));
    ASSERT_TRUE(back.ok);
    ASSERT_EQ(back.pixels.size(), image.indices.size() * 3);
    int wrong = 0;
    for (std::size_t i = 0; i < image.indices.size(); ++i) {
      wrong += std::memcmp(&back.pixels[3 * i], image.palette[image.indices[i]].data(), 3) != 0;
    }
    EXPECT_EQ(wrong, 0);

    // The image data is the zlib stream of the packed rows made in one go,
    // in chunks of 64 KiB, and a last one; packed rows of 64 KiB or more
    // end the chunk where zlib stood when it had taken them all.
    const int depth = c.colours <= 2 ? 1 : c.colours <= 4 ? 2 : c.colours <= 16 ? 4 : 8;
    const std::size_t stride = 1 + (static_cast<std::size_t>(c.width) * depth + 7) / 8;
    std::vector<uint8_t> packed(stride * c.height, 0);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const int index = image.indices[static_cast<std::size_t>(y) * c.width + x];
        const int bit = x * depth;
        packed[y * stride + 1 + bit / 8] |= static_cast<uint8_t>(index << (8 - depth - bit % 8));
      }
    }
    z_stream stream{};
    ASSERT_EQ(deflateInit2(&stream, 1, Z_DEFLATED, 15, 6, Z_RLE), Z_OK);
    std::vector<uint8_t> out(deflateBound(&stream, packed.size()));
    stream.next_in = packed.data();
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    ASSERT_EQ(deflate(&stream, Z_NO_FLUSH), Z_OK);
    const std::size_t beforeFinish = out.size() - stream.avail_out;
    ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    const std::string whole(out.begin(), out.end() - stream.avail_out);
    deflateEnd(&stream);
    std::vector<std::size_t> cuts;
    const std::size_t firstPart = packed.size() >= 65536 ? beforeFinish : 0;
    for (std::size_t at = 65536; at < firstPart; at += 65536) cuts.push_back(at);
    if (firstPart > 0) cuts.push_back(firstPart);
    for (std::size_t at = firstPart + 65536; at < whole.size(); at += 65536) cuts.push_back(at);
    cuts.push_back(whole.size());
    std::vector<std::size_t> expectedSizes;
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
      expectedSizes.push_back(cut - from);
      from = cut;
    }
    std::vector<std::size_t> sizes;
    std::string data;
    for (const std::string& chunk : ImageDataChunks(file)) {
      sizes.push_back(chunk.size());
      data += chunk;
    }
    EXPECT_EQ(sizes, expectedSizes);
    EXPECT_TRUE(data == whole) << "the image data is not zlib's stream of the rows";
  }
}

// A grey page keeps its levels and its resolution over many data chunks.
TEST(PngFileTest, GreyPagesKeepLevelsAndResolution) {
  // Big enough for several IDAT chunks, and levels no byte run can hide.
  PngImage page;
  page.width = 1920;
  page.height = 300;
  page.channels = 1;
  page.dotsPerInch = 240;
  for (int i = 0; i < page.width * page.height; ++i) {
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

// An older, longer file is replaced whole; a device takes the bytes.
TEST(PngFileTest, ReplacesALongerFileAndWritesToDevices) {
  host_testing::TempDir dir;
  const PngImage image = RgbPicture(64, 8, 5);
  std::string error;
  ASSERT_TRUE(WritePng(dir.File("fresh.png"), image, &error)) << error;
  const std::string fresh = host_testing::ReadFile(dir.File("fresh.png"));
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
  shortOfPixels.pixels.pop_back();
  EXPECT_FALSE(WritePng(dir.File("b.png"), shortOfPixels, &error));
  EXPECT_EQ(error, "no picture to write");

  PngIndexedImage outside;
  outside.width = 2;
  outside.height = 1;
  outside.palette = {{0, 0, 0}};
  outside.indices = {0, 1};  // index 1 has no colour
  EXPECT_FALSE(WritePng(dir.File("c.png"), outside, &error));
  EXPECT_EQ(error, "a pixel's colour is not in the palette");

  const PngImage fine = RgbPicture(4, 4, 3);
  EXPECT_FALSE(WritePng(dir.File("missing/d.png"), fine, &error));
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_FALSE(host_testing::FileExists(dir.File("missing/d.png")));
}

}  // namespace
}  // namespace host
