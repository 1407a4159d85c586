/*
 * Dumps graphics screens to a simulated PRN and compares the bytes the host collected with the
 * expected printer stream. Start puts up a screen mode and sets the band width from it, so it
 * comes before any drawing and before Print, which runs PrintGraph as a program and returns how it
 * stopped. The stream is a line spacing command, then for each band a header, one byte per column
 * and a line end, and last a closing command; the fixture's helpers cut bands out of it by
 * position. Output adds up over several dumps until a test clears it. The fault tests make single
 * device operations fail and compare the result with a clean dump of the same screen.
 */
#include "printer/printer_dump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/draw.h"
#include "display/key_event.h"
#include "display/video_modes.h"
#include "graph/axes.h"
#include "platform/dos.h"
#include "platform/exit.h"
#include "platform/key_codes.h"
#include "platform/memory.h"
#include "shell/testing/program_harness.h"
#include "shell/testing/screen_probes.h"

namespace kurvo {
namespace {

using test_support::ScreenSetup;
using test_support::SnapshotVideo;
using test_support::StartScreen;
using Bytes = std::vector<uint8_t>;

// Spelled out again instead of shared with the printer code, so that a changed byte there fails
// here.
const Bytes kLineSpacing = {0x1B, 0x33, 0x18};
const Bytes kClosing = {0x1B, 0x41, 0x0C, 0x1B, 0x02};

class PrinterTest : public ::testing::Test {
 protected:
  // Faults left from elsewhere are cleared before a test sets its own. The width must be taken
  // after StartScreen, which decides geometry.mode.
  void Start(const ScreenSetup& setup) {
    StartScreen(setup, host_);
    platform::ClearDosFaults();
    width_ = geometry.mode == 7 ? 720 : 640;
  }
  void TearDown() override { platform::ClearDosFaults(); }

  // Running the dump as a program turns an early end, by Ctrl-C or an I/O error, into a result the
  // test can check.
  platform::MachineStop Print() {
    return platform::RunProgram([] { PrintGraph(); });
  }

  // Offset of band i's first column byte in a stream without failures.
  std::size_t BandStart(int i) const {
    // A band takes its width plus 6 bytes: 4 of header and 2 of line end. At 640 columns band 1
    // starts at 3 + 646 + 4 = 653.
    return kLineSpacing.size() + static_cast<std::size_t>(i) * (width_ + 6) + 4;
  }
  // The position is not checked against the stream's length, so the band must have been printed in
  // full and no earlier byte may have been lost.
  Bytes Band(int i) const {
    const Bytes& p = printed();
    return Bytes(p.begin() + static_cast<long>(BandStart(i)),
                 p.begin() + static_cast<long>(BandStart(i) + width_));
  }
  const Bytes& printed() const { return const_cast<platform::ScriptedHost&>(host_).printed(); }

  // The full stream of a dump of `bands` bands.
  void ExpectWellFormed(int bands, uint8_t headerLow) {
    const Bytes& p = printed();
    // The size is asserted first because everything after it indexes the stream. A failure leaves
    // only this helper; the calling test goes on.
    ASSERT_EQ(p.size(), kLineSpacing.size() + bands * (width_ + 6) + kClosing.size());
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 3), kLineSpacing);
    for (int i = 0; i < bands; ++i) {
      const std::size_t h = BandStart(i) - 4;
      // The last two header bytes are the column count, low byte first: 80h 02h is 640 and D0h 02h
      // is 720.
      EXPECT_EQ(Bytes(p.begin() + h, p.begin() + h + 4), (Bytes{0x1B, 0x4C, headerLow, 0x02}))
          << "band " << i;
      const std::size_t end = BandStart(i) + width_;
      EXPECT_EQ(Bytes(p.begin() + end, p.begin() + end + 2), (Bytes{0x0D, 0x0A})) << "band " << i;
    }
    EXPECT_EQ(Bytes(p.end() - 5, p.end()), kClosing);
  }

  platform::ScriptedHost host_;
  std::size_t width_ = 640;
};

struct FullDumpCase {
  ScreenSetup setup;
  int bands;
  uint8_t headerLow;
  std::size_t bytes;
};

class FullDumpTest : public PrinterTest, public ::testing::WithParamInterface<FullDumpCase> {};

// Every band of the screen goes out, and the screen is left as it was.
TEST_P(FullDumpTest, SendsEveryBand) {
  const FullDumpCase& c = GetParam();
  Start(c.setup);
  DrawStandardAxes();
  SetTextCursor(1, 1);
  DrawText("Alt+ F=FuncEdit");
  // Taken after drawing and compared after the dump, since reading the screen must not change it.
  const Bytes before = SnapshotVideo();
  ASSERT_EQ(Print().reason, platform::StopReason::kExit);
  EXPECT_EQ(printed().size(), c.bytes);
  ExpectWellFormed(c.bands, c.headerLow);
  // One wait of 30 ms per band; a larger sum would mean that column bytes failed and were waited
  // for.
  EXPECT_EQ(host_.delayedMilliseconds(), 30 * c.bands);
  EXPECT_EQ(SnapshotVideo(), before);
  // Something of the frame made it onto the paper.
  bool anyDot = false;
  for (int i = 0; i < c.bands; ++i) {
    for (uint8_t b : Band(i)) anyDot = anyDot || b != 0;
  }
  EXPECT_TRUE(anyDot);
}

// The totals are 3 + bands * (width + 6) + 5, for example 3 + 25 * 646 + 5 = 16158 and, at 720
// columns, 3 + 43 * 726 + 5 = 31226.
INSTANTIATE_TEST_SUITE_P(Modes, FullDumpTest,
                         ::testing::Values(FullDumpCase{test_support::kCgaMode6, 25, 0x80, 16158},
                                           FullDumpCase{test_support::kEgaMode16, 43, 0x80, 27786},
                                           FullDumpCase{test_support::kVgaMode18, 60, 0x80, 38768},
                                           FullDumpCase{test_support::kHercules, 43, 0xD0, 31226}),
                         [](const auto& info) {
                           return test_support::SetupName(info.param.setup);
                         });

TEST_F(PrinterTest, HerculesColumnsPast639PrintBlank) {
  Start(test_support::kHercules);
  DrawStandardAxes();
  // The line runs to column 639 and row 343, the last row of band 42, so the printed bands hold
  // dots up to the edge of the drawing area. The 80 columns after it are still sent, as zeros.
  DrawLine(1, 1, 639, 343, true);
  ASSERT_EQ(Print().reason, platform::StopReason::kExit);
  for (int i = 0; i < 43; ++i) {
    const Bytes band = Band(i);
    for (int x = 640; x < 720; ++x) ASSERT_EQ(band[x], 0) << "band " << i << " column " << x;
  }
}

TEST_F(PrinterTest, Mode16LeavesTheRowsBelow343Out) {
  Start(test_support::kEgaMode16);
  // Band 42 covers rows 336 to 343, so row 343 is its lowest pin, 80h shifted right by 7 = 01h. A
  // band from row 344 would need rows up to 351, but the screen ends at 349.
  PutPixel(100, 343, true);
  for (int y = 344; y < 350; ++y) PutPixel(200, static_cast<int16_t>(y), true);
  ASSERT_EQ(Print().reason, platform::StopReason::kExit);
  ExpectWellFormed(43, 0x80);
  EXPECT_EQ(Band(42)[100], 0x01);
  EXPECT_EQ(Band(42)[200], 0x00);
}

// Pixels (0, 0) and (0, 7) can only be set in video memory itself: the
// drawing primitives never touch row 0 or column 0.
struct CornerCase {
  ScreenSetup setup;
  uint16_t segment;
  // Byte offset of pixel row 7 at column 0 in the interleaved layout of the mode.
  uint16_t row7Offset;
};

class CornerTest : public PrinterTest, public ::testing::WithParamInterface<CornerCase> {};

TEST_P(CornerTest, TopPinIsBit7) {
  const CornerCase& c = GetParam();
  Start(c.setup);
  platform::PokeByte(c.segment, 0, 0x80);
  platform::PokeByte(c.segment, c.row7Offset, 0x80);
  ASSERT_EQ(Print().reason, platform::StopReason::kExit);
  // Row 0 gives 80h and row 7 gives 01h, together 81h. A reversed pin order would give 81h as
  // well, so the single-row checks in the other tests are what settle the direction.
  EXPECT_EQ(Band(0)[0], 0x81);
  EXPECT_EQ(Band(0)[1], 0x00);
}

// Row 7 in mode 6 is an odd row, so it lies in the second bank at 2000h, as that bank's fourth
// line (3 * 80). On the Hercules 7 is 4 + 3: bank 3 at 6000h, second line, 90 bytes in.
INSTANTIATE_TEST_SUITE_P(
    Modes, CornerTest,
    ::testing::Values(CornerCase{test_support::kCgaMode6, 0xB800, 0x2000 + 3 * 80},
                      CornerCase{test_support::kHercules, 0xB000, 0x6000 + 90}),
    [](const auto& info) { return test_support::SetupName(info.param.setup); });

TEST_F(PrinterTest, Mode6XAxisIsBit2OfBand11) {
  Start(test_support::kCgaMode6);
  DrawStandardAxes();
  ASSERT_EQ(Print().reason, platform::StopReason::kExit);
  const Bytes band = Band(11);  // rows 88 to 95; the axis is row 93
  for (int x = 73; x < 640; ++x) {
    // Row 93 is the sixth row of the band, hence 80h shifted right by 5 = 04h. The axis is dotted
    // every fourth column and stops at 628, so 632 and 636 must be blank although they divide by
    // 4.
    const bool dot = x % 4 == 0 && x <= 628;
    EXPECT_EQ((band[x] & 0x04) != 0, dot) << "column " << x;
  }
}

class PlanarDumpTest : public PrinterTest, public ::testing::WithParamInterface<ScreenSetup> {
 protected:
  // The first band's column bytes of a glyph drawn in cell (1, 1).
  static Bytes GlyphColumns(char c) {
    // Turns the glyph on its side: the font stores a byte per row with the left pixel in bit 7,
    // the printer takes a byte per column with the top pixel in bit 7. Bit 80h >> x of row r
    // becomes bit 80h >> r of column x.
    Bytes columns(8, 0);
    for (int r = 0; r < 8; ++r) {
      const uint8_t bits = platform::PeekByte(
          platform::kRomFontSegment, static_cast<uint16_t>(platform::kRomFontOffset + 8 * c + r));
      for (int x = 0; x < 8; ++x) {
        if (bits & (0x80 >> x)) columns[x] |= static_cast<uint8_t>(0x80 >> r);
      }
    }
    return columns;
  }
};

// Pixels of the glyph print as dots, the background stays blank.
TEST_P(PlanarDumpTest, GlyphPixelsAreDots) {
  Start(GetParam());
  SetTextCursor(1, 1);
  DrawText("A");
  ASSERT_EQ(Print().reason, platform::StopReason::kExit);
  const Bytes band0 = Band(0);
  EXPECT_EQ(Bytes(band0.begin(), band0.begin() + 8), GlyphColumns('A'));
  // The other 640 - 8 = 632 columns are background and must not print.
  EXPECT_EQ(Bytes(band0.begin() + 8, band0.end()), Bytes(632, 0));
  EXPECT_EQ(Band(1), Bytes(640, 0));  // the cell's rows below the glyph
}

// After a change of background with no redraw, every pixel differs from the
// new background, so the old background prints whole.
TEST_P(PlanarDumpTest, PrintsTheOldBackground) {
  Start(GetParam());
  SetTextCursor(1, 1);
  DrawText("A");
  // The dump loads Colour Compare from this field, while video memory still holds the old colours.
  // No pixel matches 2, each read gives 0, and the inversion makes it FFh.
  colours.background = 2;
  UpdateColourAttributes();
  ASSERT_EQ(Print().reason, platform::StopReason::kExit);
  const int bands = static_cast<int>(geometry.pixelHeight) / 8;
  for (int i = 0; i < bands; ++i) ASSERT_EQ(Band(i), Bytes(640, 0xFF)) << "band " << i;
}

INSTANTIATE_TEST_SUITE_P(Modes, PlanarDumpTest,
                         ::testing::Values(test_support::kEgaMode16, test_support::kVgaMode18),
                         [](const auto& info) { return test_support::SetupName(info.param); });

TEST_F(PrinterTest, EscBetweenBandsStopsTheDump) {
  Start(test_support::kCgaMode6);
  // The keyboard is polled before each band, so three finished bands mean that Esc was found at
  // the fourth poll. The closing command must still follow.
  host_.AddKey(platform::kEscKey, 3);
  ASSERT_EQ(Print().reason, platform::StopReason::kExit);
  ExpectWellFormed(3, 0x80);
  EXPECT_TRUE(host_.keys().empty());
}

TEST_F(PrinterTest, AnotherKeyIsSwallowed) {
  Start(test_support::kCgaMode6);
  // A recognisable value that the dump must leave alone: PollKey returns the key through its own
  // result and argument.
  keyEvent = KeyEvent{0, 0x21};
  host_.AddKey(platform::TypedKeyWord('a'), 2);
  ASSERT_EQ(Print().reason, platform::StopReason::kExit);
  ExpectWellFormed(25, 0x80);
  EXPECT_TRUE(host_.keys().empty());
  EXPECT_EQ(keyEvent.character, 0);
  EXPECT_EQ(keyEvent.scanCode, 0x21);
}

TEST_F(PrinterTest, CtrlCDuringTheDumpEndsTheProgram) {
  Start(test_support::kCgaMode6);
  host_.AddKey(platform::kCtrlCKey, 1);
  const platform::MachineStop stop = Print();
  EXPECT_EQ(stop.reason, platform::StopReason::kExit);
  EXPECT_EQ(stop.exitCode, 0);
  // Line spacing and one whole band, 3 + 646 bytes. The program ends inside PollKey, so unlike
  // after Esc no closing command goes out.
  EXPECT_EQ(printed().size(), kLineSpacing.size() + (width_ + 6));
}

TEST_F(PrinterTest, EveryDumpClosesTheLastOneAndAppends) {
  Start(test_support::kCgaMode6);
  DrawStandardAxes();
  ASSERT_EQ(Print().reason, platform::StopReason::kExit);
  const Bytes first = printed();
  ASSERT_EQ(Print().reason, platform::StopReason::kExit);
  Bytes twice = first;
  twice.insert(twice.end(), first.begin(), first.end());
  // Nothing is cleared between the dumps, so the second stream must follow the first unchanged,
  // although the file was still open when it began.
  EXPECT_EQ(printed(), twice);
}

// Failures of the printer device, against the stream of the same screen
// dumped without them.
struct FaultCase {
  const char* name;
  platform::DosOperation operation;
  // How many operations of this kind on PRN succeed before the fault, and below, how many then
  // fail in a row.
  int skip;
  int times;
  // What the stream of the failed dump is, from the clean one.
  Bytes (*expected)(const Bytes& clean);
  // 30 ms for each band sent, plus 10 ms for each column byte that failed.
  long long delayedMilliseconds;
};

class PrinterFaultTest : public PrinterTest, public ::testing::WithParamInterface<FaultCase> {};

// The dump goes on or stops as the failing device allows.
TEST_P(PrinterFaultTest, GoesOnOrStops) {
  const FaultCase& c = GetParam();
  Start(test_support::kCgaMode6);
  DrawStandardAxes();
  ASSERT_EQ(Print().reason, platform::StopReason::kExit);
  const Bytes clean = printed();
  // From here the host holds only the failing dump. The delays keep adding up, so their earlier
  // sum is subtracted instead.
  host_.printed().clear();
  const long long delayedBefore = host_.delayedMilliseconds();
  // Set after the clean dump, so that skip counts from the first operation of the second one.
  platform::InjectDosFault(c.operation, platform::run_time_error::kDeviceWriteFault, c.skip,
                           c.times, "PRN");
  ASSERT_EQ(Print().reason, platform::StopReason::kExit);
  EXPECT_EQ(printed(), c.expected(clean));
  EXPECT_EQ(host_.delayedMilliseconds() - delayedBefore, c.delayedMilliseconds);
}

// The stream is taken by value, so the clean one stays whole for the comparison.
Bytes Erase(Bytes bytes, std::size_t from, std::size_t count) {
  bytes.erase(bytes.begin() + static_cast<long>(from),
              bytes.begin() + static_cast<long>(from + count));
  return bytes;
}

// Write 0 is the line spacing. A band then takes 642 writes: the header, 640 single column bytes
// and the line end. So write 2 is the first column byte, 2 + 639 the last, 2 + 640 the line end
// (one write, two bytes) and 1 + 25 * 642 the closing command. With the line spacing lost the
// bands are skipped, but the closing command is still tried.
INSTANTIATE_TEST_SUITE_P(
    Faults, PrinterFaultTest,
    ::testing::Values(
        // Reset fails: the file is opened with rewrite instead.
        FaultCase{"ResetFails", platform::DosOperation::kOpen, 0, 1,
                  [](const Bytes& clean) { return clean; }, 25 * 30},
        // Neither reset nor rewrite: no band, and nothing can go out.
        FaultCase{"CannotOpen", platform::DosOperation::kOpen, 0, 2,
                  [](const Bytes&) { return Bytes{}; }, 0},
        FaultCase{"LineSpacingFails", platform::DosOperation::kWrite, 0, 1,
                  [](const Bytes&) { return kClosing; }, 0},
        // The first column byte of the first band is lost, not resent.
        FaultCase{"ColumnByteFails", platform::DosOperation::kWrite, 2, 1,
                  [](const Bytes& clean) { return Erase(clean, 3 + 4, 1); }, 25 * 30 + 10},
        FaultCase{"LastColumnByteFails", platform::DosOperation::kWrite, 2 + 639, 1,
                  [](const Bytes& clean) { return Erase(clean, 3 + 4 + 639, 1); }, 25 * 30 + 10},
        FaultCase{"LineEndFails", platform::DosOperation::kWrite, 2 + 640, 1,
                  [](const Bytes& clean) { return Erase(clean, 3 + 4 + 640, 2); }, 25 * 30},
        FaultCase{"ClosingFails", platform::DosOperation::kWrite, 1 + 25 * 642, 1,
                  [](const Bytes& clean) { return Erase(clean, clean.size() - 5, 5); }, 25 * 30}),
    [](const auto& info) { return std::string(info.param.name); });

// A band header that cannot be written ends the program with the report of
// the I/O error (run-time error 160).
TEST_F(PrinterTest, FailedBandHeaderEndsTheProgram) {
  Start(test_support::kCgaMode6);
  // Skipping one write lets the line spacing through and hits the header of band 0.
  platform::InjectDosFault(platform::DosOperation::kWrite,
                           platform::run_time_error::kDeviceWriteFault, 1, 1, "PRN");
  ::testing::internal::CaptureStderr();
  const platform::MachineStop stop = Print();
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(stop.reason, platform::StopReason::kRunTimeError);
  EXPECT_EQ(stop.exitCode, platform::run_time_error::kDeviceWriteFault);
  EXPECT_NE(report.find("160"), std::string::npos) << report;
  // The program stops at the header, before any column byte and without the closing command.
  EXPECT_EQ(printed(), kLineSpacing);
}

}  // namespace
}  // namespace kurvo
