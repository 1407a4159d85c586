/*
 * Feeds hand-built printer byte streams to the renderer and checks the pages and problem reports
 * that come back. Small helpers assemble the streams: a band of bit-image columns, line ends,
 * spacing commands and the sequence that closes a dump. A wrapper stores what the renderer hands
 * to its two handlers, and the pixel helpers turn a needle position into the place on the page
 * where its ink should lie. A stream without a closing sequence or form feed needs Finish before
 * its last page appears.
 */
#include "host/printer/printer_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace host {
namespace {

// A renderer that keeps its pages and problems.
class RenderedStream {
 public:
  // Both handlers hold this, so a copied or moved RenderedStream would go on filling the vectors
  // of the object it came from. Keep each one where it was built.
  RenderedStream()
      : renderer_([this](const PngImage& page) { pages.push_back(page); },
                  [this](std::size_t offset, const std::string& problem) {
                    problems.emplace_back(offset, problem);
                  }) {}

  void Feed(const std::vector<uint8_t>& bytes) { renderer_.Feed(bytes.data(), bytes.size()); }
  void Finish() { renderer_.Finish(); }

  std::vector<PngImage> pages;
  std::vector<std::pair<std::size_t, std::string>> problems;

 private:
  PrinterRenderer renderer_;
};

// Takes ints so that character literals and hex values mix in one list without narrowing errors;
// each is cut to its low byte.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> bytes;
  for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
  return bytes;
}

void Append(std::vector<uint8_t>* to, const std::vector<uint8_t>& more) {
  to->insert(to->end(), more.begin(), more.end());
}

// ESC L with the given column bytes.
std::vector<uint8_t> Band(const std::vector<uint8_t>& columns) {
  // The column count goes low byte first: 1200 columns give 176 and 4, as 176 + 256 * 4 = 1200.
  // Two bytes hold the count, so a band has at most 65535 columns.
  std::vector<uint8_t> bytes = Bytes(
      {0x1B, 'L', static_cast<int>(columns.size() & 0xFF), static_cast<int>(columns.size() >> 8)});
  Append(&bytes, columns);
  return bytes;
}

const std::vector<uint8_t> kLineEnd = Bytes({0x0D, 0x0A});
// Eight needles 3/216 inch apart take up 24/216 inch, so at this spacing one band follows the
// other without a gap.
const std::vector<uint8_t> kSpacing24 = Bytes({0x1B, '3', 24});
// ESC 02h hands the page over during Feed, and no byte follows it, so a later Finish adds no page.
const std::vector<uint8_t> kClosing = Bytes({0x1B, 'A', 12, 0x1B, 0x02});

// A place off the page reads as white, so a dot expected beyond the edge counts as not printed
// instead of reading outside the pixel array.
uint8_t Pixel(const PngImage& page, double x, double y) {
  int px = static_cast<int>(std::floor(x));
  int py = static_cast<int>(std::floor(y));
  if (px < 0 || py < 0 || px >= page.width || py >= page.height) return 255;
  return page.pixels[static_cast<std::size_t>(py) * page.width + px];
}

// Whether the dot of needle `needle` of the column at x240 on the band at
// y216 is printed.
bool DotInked(const PngImage& page, int32_t x240, int32_t bandY216, int needle) {
  PrinterDot dot{x240, bandY216 + needle * 3};
  // Ink is dark on white 255. The pixel at the dot's centre is almost wholly covered, while a dot
  // that only grazes it leaves it lighter than 64.
  return Pixel(page, DotCentreX(dot), DotCentreY(dot)) < 64;
}

// Counts even the faintest edge pixels, so 0 means a page with no ink whatever.
int InkedPixels(const PngImage& page) {
  int count = 0;
  for (uint8_t p : page.pixels) count += p < 255;
  return count;
}

TEST(PrinterRenderTest, ColumnBitsBecomeNeedleDotsTopBitHighest) {
  RenderedStream stream;
  // ESC L steps 2/240 inch a column, so columns 0, 2 and 6 lie at x240 0, 4 and 12, and the blank
  // column 4 at 8. Bit 7 is needle 0 and bit 0 is needle 7.
  std::vector<uint8_t> bytes = kSpacing24;
  // Blank columns between the printed ones: 120-dpi dots overlap their
  // neighbours.
  Append(&bytes, Band({0x80, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF}));
  Append(&bytes, kLineEnd);
  Append(&bytes, kClosing);
  stream.Feed(bytes);
  ASSERT_EQ(stream.pages.size(), 1u);
  EXPECT_TRUE(stream.problems.empty());
  const PngImage& page = stream.pages[0];
  EXPECT_EQ(page.width, 8 * 240);
  EXPECT_EQ(page.channels, 1);
  EXPECT_EQ(page.dotsPerInch, 240);
  EXPECT_TRUE(DotInked(page, 0, 0, 0));
  EXPECT_FALSE(DotInked(page, 0, 0, 7));
  EXPECT_FALSE(DotInked(page, 4, 0, 0));
  EXPECT_TRUE(DotInked(page, 4, 0, 7));
  for (int needle = 0; needle < 8; ++needle) {
    EXPECT_FALSE(DotInked(page, 8, 0, needle)) << needle;
    EXPECT_TRUE(DotInked(page, 12, 0, needle)) << needle;
  }
  // Nothing further right or lower.
  EXPECT_EQ(Pixel(page, 40, 10), 255);
  // Needle 7 is centred at 21 * 10 / 9 + 2 = 25.3 pixels and ends near 27. The page is at least
  // 240 pixels tall, so row 60 is real blank paper and not the white given for places off the
  // page.
  EXPECT_EQ(Pixel(page, 2, 60), 255);
}

// ESC A counts in 1/72 inch, three times the unit of ESC 3, so 12 becomes 36. ESC 2 and ESC @ are
// sent after ESC 3 24 to show that they replace a spacing already set. The spacing of 7 puts the
// second band on a fraction of a pixel row, 7 * 10 / 9 = 7.8.
TEST(PrinterRenderTest, LineSpacingCommandsPlaceTheNextBand) {
  struct Case {
    std::vector<uint8_t> spacing;
    int32_t secondBandY216;
  };
  const Case cases[] = {
      {Bytes({0x1B, '3', 24}), 24},
      {Bytes({0x1B, '3', 7}), 7},
      {Bytes({0x1B, 'A', 12}), 36},
      {Bytes({0x1B, 'A', 8}), 24},
      {Bytes({0x1B, '3', 24, 0x1B, '2'}), 36},
      {Bytes({0x1B, '3', 24, 0x1B, '@'}), 36},
      {{}, 36},  // 1/6 inch from the start
  };
  for (const Case& c : cases) {
    RenderedStream stream;
    std::vector<uint8_t> bytes = c.spacing;
    Append(&bytes, Band({0x80}));
    Append(&bytes, kLineEnd);
    Append(&bytes, Band({0x80}));
    Append(&bytes, kLineEnd);
    stream.Feed(bytes);
    stream.Finish();
    ASSERT_EQ(stream.pages.size(), 1u);
    EXPECT_TRUE(stream.problems.empty());
    const PngImage& page = stream.pages[0];
    EXPECT_TRUE(DotInked(page, 0, 0, 0));
    EXPECT_TRUE(DotInked(page, 0, c.secondBandY216, 0)) << c.secondBandY216;
    // The carriage return brought the head back: nothing beside the dot.
    EXPECT_FALSE(DotInked(page, 4, c.secondBandY216, 0));
  }
}

TEST(PrinterRenderTest, DotsAreRoundAndTouchTheirNeighbours) {
  RenderedStream stream;
  // Column 5: one dot; column 10: needles 0 and 1; columns 15 and 16: needle 0.
  std::vector<uint8_t> columns(17, 0x00);
  columns[5] = 0x80;
  columns[10] = 0xC0;
  columns[15] = 0x80;
  columns[16] = 0x80;
  stream.Feed(Band(columns));
  stream.Finish();
  ASSERT_EQ(stream.pages.size(), 1u);
  const PngImage& page = stream.pages[0];
  PrinterDot lone{2 * 5, 0};
  int width = 0, height = 0;
  // The lone dot starts at x240 10 and is centred at pixel 11. The scan stops at 16, short of the
  // next dot, whose ink begins at 19. Across and down the dot darkens four pixels, 9 to 12 and 0
  // to 3.
  for (int x = 4; x < 17; ++x) width += Pixel(page, x, DotCentreY(lone)) < 128;
  for (int y = 0; y < 12; ++y) height += Pixel(page, DotCentreX(lone), y) < 128;
  EXPECT_GT(width, 2);
  EXPECT_EQ(width, height);
  // Neighbouring needles of one column leave no white between them, and
  // neither do neighbouring 120-dpi columns.
  PrinterDot top{2 * 10, 0}, below{2 * 10, 3};
  // The two needles' centres are 3.3 pixels apart and a dot is 4 wide, so they overlap; half-pixel
  // steps visit each pixel row between the centres.
  for (double y = DotCentreY(top); y <= DotCentreY(below); y += 0.5) {
    EXPECT_LT(Pixel(page, DotCentreX(top), y), 128) << y;
  }
  PrinterDot left{2 * 15, 0}, right{2 * 16, 0};
  for (double x = DotCentreX(left); x <= DotCentreX(right); x += 0.5) {
    EXPECT_LT(Pixel(page, x, DotCentreY(left)), 128) << x;
  }
}

// Three columns with the middle one blank put the second dot two steps along. Even for ESC Z,
// where that is only x240 2, the first dot ends at pixel 2, so ink at the second centre, pixel 3,
// can come only from the second dot.
TEST(PrinterRenderTest, OtherBitImageDensitiesStepTheirColumnWidth) {
  struct Case {
    char command;
    int32_t step240;
  };
  for (const Case& c : {Case{'K', 4}, Case{'L', 2}, Case{'Y', 2}, Case{'Z', 1}}) {
    RenderedStream stream;
    stream.Feed(Bytes({0x1B, c.command, 3, 0, 0x80, 0x00, 0x80}));
    stream.Finish();
    ASSERT_EQ(stream.pages.size(), 1u) << c.command;
    EXPECT_TRUE(DotInked(stream.pages[0], 0, 0, 0));
    EXPECT_TRUE(DotInked(stream.pages[0], 2 * c.step240, 0, 0)) << c.command;
  }
}

// The spacing, band and closing sequence are sent twice over. Equal ink counts show that no dots
// of the first dump are carried into the second.
TEST(PrinterRenderTest, EachDumpIsAPageOfItsOwn) {
  RenderedStream stream;
  std::vector<uint8_t> dump = kSpacing24;
  Append(&dump, Band({0xFF}));
  Append(&dump, kLineEnd);
  Append(&dump, kClosing);
  stream.Feed(dump);
  EXPECT_EQ(stream.pages.size(), 1u);  // at once, not at the end of the run
  stream.Feed(dump);
  stream.Finish();
  ASSERT_EQ(stream.pages.size(), 2u);
  // The second page starts at the top again.
  EXPECT_TRUE(DotInked(stream.pages[1], 0, 0, 0));
  EXPECT_EQ(InkedPixels(stream.pages[0]), InkedPixels(stream.pages[1]));
}

TEST(PrinterRenderTest, FormFeedEndsAPage) {
  RenderedStream stream;
  std::vector<uint8_t> bytes = Band({0xFF});
  bytes.push_back(0x0C);
  // No carriage return comes before this band: the form feed itself brings the head back to the
  // left.
  Append(&bytes, Band({0x01}));
  stream.Feed(bytes);
  stream.Finish();
  ASSERT_EQ(stream.pages.size(), 2u);
  EXPECT_TRUE(DotInked(stream.pages[1], 0, 0, 7));
  EXPECT_FALSE(DotInked(stream.pages[1], 0, 0, 0));
}

TEST(PrinterRenderTest, EndOfRunFinishesAPageOnlyWhenBytesCame) {
  RenderedStream none;
  none.Finish();
  EXPECT_TRUE(none.pages.empty());

  RenderedStream cut;  // a dump stopped before its closing sequence
  std::vector<uint8_t> bytes = kSpacing24;
  Append(&bytes, Band({0xFF}));
  Append(&bytes, kLineEnd);
  cut.Feed(bytes);
  EXPECT_TRUE(cut.pages.empty());
  cut.Finish();
  EXPECT_EQ(cut.pages.size(), 1u);

  // A closing sequence alone still makes a page, a blank one: its bytes count as received even
  // though they print nothing.
  RenderedStream closedOnly;
  closedOnly.Feed(kClosing);
  closedOnly.Finish();
  EXPECT_EQ(closedOnly.pages.size(), 1u);
}

TEST(PrinterRenderTest, PageIsAsTallAsThePaperFed) {
  RenderedStream stream;
  std::vector<uint8_t> bytes = kSpacing24;
  for (int band = 0; band < 60; ++band) {
    // The zero bytes are column data that fire no needle; outside an image each would be reported
    // as a problem. A count of 640 also needs the high count byte, 128 + 256 * 2.
    Append(&bytes, Band(std::vector<uint8_t>(640, 0x00)));
    Append(&bytes, kLineEnd);
  }
  stream.Feed(bytes);
  stream.Finish();
  ASSERT_EQ(stream.pages.size(), 1u);
  // 60 feeds of 24 make 1440/216 inch, which is 1600 pixels.
  EXPECT_EQ(stream.pages[0].height, 60 * 24 * 240 / 216);  // 6 2/3 inches
  EXPECT_EQ(InkedPixels(stream.pages[0]), 0);

  RenderedStream empty;
  empty.Feed(Bytes({0x0D}));
  empty.Finish();
  ASSERT_EQ(empty.pages.size(), 1u);
  EXPECT_EQ(empty.pages[0].height, 240);  // never less than an inch
}

// Paper fed past an eleven-inch sheet goes on on the next page.
TEST(PrinterRenderTest, FeedPastElevenInchesStartsAPage) {
  // An inch a line: a band at the top, twelve lines down, another band.
  RenderedStream stream;
  std::vector<uint8_t> bytes = Bytes({0x1B, '3', 216});
  Append(&bytes, Band({0x80}));
  // The eleventh feed reaches 11 * 216 exactly and starts the new page at its top; the twelfth
  // moves down to 216, where the second band is expected.
  for (int line = 0; line < 12; ++line) Append(&bytes, Bytes({0x0A}));
  Append(&bytes, Band({0x80}));
  stream.Feed(bytes);
  stream.Finish();
  ASSERT_EQ(stream.pages.size(), 2u);
  EXPECT_EQ(stream.pages[0].height, 11 * 240);
  EXPECT_TRUE(DotInked(stream.pages[0], 0, 0, 0));
  // The line feed leaves the head where the first band ended.
  EXPECT_TRUE(DotInked(stream.pages[1], 2, 216, 0));

  // However much paper a stream feeds, no page is longer than a sheet and
  // its last band.
  RenderedStream feeding;
  std::vector<uint8_t> lines = Bytes({0x1B, '3', 255});
  for (int line = 0; line < 300; ++line) {
    Append(&lines, Band({0xFF}));
    Append(&lines, kLineEnd);
  }
  feeding.Feed(lines);
  feeding.Finish();
  ASSERT_GT(feeding.pages.size(), 1u);
  // A band may start as low as 2375/216 inch, just short of the sheet's end. Its lowest needle is
  // then at 2396, and the dot's lower edge at 2396 * 10 / 9 + 4 = 2666.2 pixels makes the page
  // 2667 tall, within the 2670 allowed.
  for (const PngImage& page : feeding.pages) EXPECT_LE(page.height, 11 * 240 + 30);
}

TEST(PrinterRenderTest, ImageBeyondTheEightInchLineIsDropped) {
  RenderedStream stream;
  std::vector<uint8_t> bytes = Band(std::vector<uint8_t>(1200, 0xFF));
  Append(&bytes, kLineEnd);
  Append(&bytes, Band({0x80}));
  stream.Feed(bytes);
  stream.Finish();
  ASSERT_EQ(stream.pages.size(), 1u);
  EXPECT_TRUE(stream.problems.empty());
  const PngImage& page = stream.pages[0];
  // The line holds 1920 / 2 = 960 columns, so 959 is the last one printed. The 240 beyond it are
  // dropped but still counted off, or their bytes would be taken for commands.
  EXPECT_TRUE(DotInked(page, 2 * 959, 0, 0));
  EXPECT_TRUE(DotInked(page, 0, 36, 0));  // the bytes after the wide band are read as such
}

// Bytes the renderer does not understand are reported with their offset.
TEST(PrinterRenderTest, ReportsUnknownBytesWithTheirOffset) {
  RenderedStream stream;
  std::vector<uint8_t> bytes = Bytes({'H', 'i', 0x1B, 'x', 0x00, 0x07});
  Append(&bytes, Band({0x80}));
  stream.Feed(bytes);
  stream.Finish();
  // Five problems come from six bytes because ESC and its unknown name make one, placed at the
  // ESC. Nothing tells how many arguments an unknown command has, so the 00h after it is read as a
  // byte of its own.
  ASSERT_EQ(stream.problems.size(), 5u);
  EXPECT_EQ(stream.problems[0].first, 0u);
  EXPECT_EQ(stream.problems[0].second, "byte 48h ('H') not understood");
  EXPECT_EQ(stream.problems[1].first, 1u);
  EXPECT_EQ(stream.problems[2].first, 2u);
  EXPECT_EQ(stream.problems[2].second, "ESC 78h ('x') not understood");
  EXPECT_EQ(stream.problems[3].first, 4u);
  EXPECT_EQ(stream.problems[3].second, "byte 00h not understood");
  EXPECT_EQ(stream.problems[4].first, 5u);
  // What follows is still printed where it belongs.
  ASSERT_EQ(stream.pages.size(), 1u);
  EXPECT_TRUE(DotInked(stream.pages[0], 0, 0, 0));
}

// The leading carriage return moves the ESC to offset 1, so the check tells the command's offset
// from the stream's start. In the last case the command itself is complete but nine of its ten
// columns are missing, and the report still names ESC L.
TEST(PrinterRenderTest, ReportsACommandCutShortByTheEnd) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char* problem;
  };
  const Case cases[] = {
      {Bytes({0x0D, 0x1B}), "ESC at the end of the stream"},
      {Bytes({0x0D, 0x1B, '3'}), "ESC 33h ('3') cut short by the end of the stream"},
      {Bytes({0x0D, 0x1B, 'L', 10, 0, 0xFF}), "ESC 4Ch ('L') cut short by the end of the stream"},
  };
  for (const Case& c : cases) {
    RenderedStream stream;
    stream.Feed(c.bytes);
    stream.Finish();
    ASSERT_EQ(stream.problems.size(), 1u) << c.problem;
    EXPECT_EQ(stream.problems[0].first, 1u);
    EXPECT_EQ(stream.problems[0].second, c.problem);
    EXPECT_EQ(stream.pages.size(), 1u);
  }
}

TEST(PrinterRenderTest, StreamMayArriveInPiecesOfAnySize) {
  std::vector<uint8_t> bytes = kSpacing24;
  Append(&bytes, Band({0x81, 0x42, 0x24, 0x18}));
  Append(&bytes, kLineEnd);
  Append(&bytes, Band({0xF0}));
  Append(&bytes, kLineEnd);
  Append(&bytes, kClosing);
  RenderedStream whole;
  whole.Feed(bytes);
  RenderedStream bytewise;
  // Single bytes split the commands, their arguments and the image data at every possible point,
  // so anything the renderer failed to keep between calls would change the pixels.
  for (uint8_t b : bytes) bytewise.Feed({b});
  ASSERT_EQ(whole.pages.size(), 1u);
  ASSERT_EQ(bytewise.pages.size(), 1u);
  EXPECT_EQ(whole.pages[0].pixels, bytewise.pages[0].pixels);
}

}  // namespace
}  // namespace host
