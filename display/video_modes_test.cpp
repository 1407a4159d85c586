/*
 * Starts the program on simulated machines with different adapters and checks what the mode
 * switches leave behind: the geometry, the BIOS data area, video memory and the exact port writes.
 * Each test starts its own machine; those that check ports turn tracing on only afterwards, so the
 * writes of the start itself do not count. Some tests first poke marker values into memory or BIOS
 * bytes, so that a missing clear, save or restore shows up.
 */
#include "display/video_modes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/adapter_detection.h"
#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/system_bus.h"
#include "platform/text_console.h"
#include "shell/testing/program_harness.h"
#include "shell/testing/screen_probes.h"

namespace kurvo {
namespace {

using test_support::BiosMode;
using test_support::TakeOuts;

// The program started on the machine, with the console's start and the
// display initialised as the title screen does it.
platform::Machine& StartMachine(const std::string& machineList) {
  platform::Machine& machine = test_support::StartProgram(machineList);
  platform::StartConsole();
  InitDisplay();
  return machine;
}

// The equipment word and the BIOS video bytes 0040:0049 to 0040:0066.
std::vector<uint8_t> BiosVideoState() {
  std::vector<uint8_t> bytes = {platform::PeekByte(0x40, 0x10), platform::PeekByte(0x40, 0x11)};
  for (uint16_t offset = 0x49; offset <= 0x66; ++offset) {
    bytes.push_back(platform::PeekByte(0x40, offset));
  }
  return bytes;
}

struct GeometryCase {
  const char* machine;
  uint16_t requested;
  ScreenGeometry expected;
};
// GoogleTest finds this by argument-dependent lookup and uses it to describe the case in a
// failure; otherwise it would print raw bytes.
void PrintTo(const GeometryCase& c, std::ostream* os) {
  *os << c.machine << " mode " << c.requested;
}

// The braces fill ScreenGeometry by position, so moving a field there shifts these values. Worked
// for mode 18: 30 rows of 16 pixels make 480, and the x axis lies at (480 - 16) / 2 - 3 = 229.
// Hercules widens the x spacing from 640 / 40 = 16 to 16 x 9 / 8 = 18.
const GeometryCase kGeometryCases[] = {
    {"cga", 6, {6, 0xB800, 80, 25, 8, 200, 640, 72, 356, 93, 16, 7}},
    {"ega", 16, {16, 0xA000, 80, 25, 14, 350, 640, 72, 356, 165, 16, 14}},
    {"vga", 18, {18, 0xA000, 80, 30, 16, 480, 640, 72, 356, 229, 16, 16}},
    {"hgc", 7, {7, 0xB000, 80, 25, 14, 350, 640, 72, 356, 165, 18, 14}},
    {"vga", 16, {16, 0xA000, 80, 25, 14, 350, 640, 72, 356, 165, 16, 14}},
    {"vga", 6, {6, 0xB800, 80, 25, 8, 200, 640, 72, 356, 93, 16, 7}},
    {"mcga", 6, {6, 0xB800, 80, 25, 8, 200, 640, 72, 356, 93, 16, 7}},
};

class GeometryTest : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(GeometryTest, SetByEnteringTheMode) {
  const GeometryCase& c = GetParam();
  StartMachine(c.machine);
  EnterGraphicsMode(c.requested);
  const ScreenGeometry& g = geometry;
  const ScreenGeometry& e = c.expected;
  EXPECT_EQ(g.mode, e.mode);
  EXPECT_EQ(g.videoSegment, e.videoSegment);
  EXPECT_EQ(g.textColumns, e.textColumns);
  EXPECT_EQ(g.textRows, e.textRows);
  EXPECT_EQ(g.charHeight, e.charHeight);
  EXPECT_EQ(g.pixelHeight, e.pixelHeight);
  EXPECT_EQ(g.pixelWidth, e.pixelWidth);
  EXPECT_EQ(g.leftMargin, e.leftMargin);
  EXPECT_EQ(g.originX, e.originX);
  EXPECT_EQ(g.originY, e.originY);
  EXPECT_EQ(g.xTickSpacing, e.xTickSpacing);
  EXPECT_EQ(g.yTickSpacing, e.yTickSpacing);
  EXPECT_TRUE(graphicsActive);
  EXPECT_EQ(BiosMode(), e.mode);
}

INSTANTIATE_TEST_SUITE_P(Modes, GeometryTest, ::testing::ValuesIn(kGeometryCases),
                         [](const auto& info) {
                           // Gives names such as vga_mode18. GoogleTest needs them unique and
                           // limited to letters, digits and underscores, so a repeated machine and
                           // mode pair would fail.
                           return std::string(info.param.machine) + "_mode" +
                                  std::to_string(info.param.requested);
                         });

// The second entry comes straight from graphics, with no text mode between, and has to recompute
// the fields that depend on the heights: (350 - 14) / 2 - 3 = 165.
TEST(VideoModesTest, Mode16AfterMode6TakesTheTallerGeometry) {
  StartMachine("ega");
  EnterGraphicsMode(6);
  EXPECT_EQ(geometry.pixelHeight, 200);
  EXPECT_EQ(geometry.originY, 93);
  EXPECT_EQ(geometry.yTickSpacing, 7);
  EnterGraphicsMode(16);
  EXPECT_EQ(geometry.pixelHeight, 350);
  EXPECT_EQ(geometry.originY, 165);
  EXPECT_EQ(geometry.yTickSpacing, 14);
}

TEST(VideoModesTest, RequestsNoBranchAcceptsChangeNothing) {
  struct Case {
    const char* machine;
    uint16_t requested;
  };
  // Each pair misses on the adapter or on the mode. 262 is 256 + 6 and guards against narrowing to
  // a byte, which would turn it into mode 6; 12 lies just below the planar modes 13 to 19.
  const Case cases[] = {
      {"cga", 16}, {"cga", 18}, {"cga", 7},  {"mcga", 18}, {"mcga", 7}, {"hgc", 6},
      {"hgc", 16}, {"none", 6}, {"vga", 12}, {"vga", 262}, {"ega", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.machine << " asked for mode " << c.requested);
    StartMachine(c.machine);
    const ScreenGeometry before = geometry;
    const uint8_t biosBefore = BiosMode();
    EnterGraphicsMode(c.requested);
    EXPECT_EQ(geometry.mode, before.mode);
    EXPECT_EQ(geometry.pixelHeight, before.pixelHeight);
    EXPECT_EQ(BiosMode(), biosBefore);
    EXPECT_FALSE(graphicsActive);
  }
}

// The planar branch takes 18 on an EGA, but this BIOS keeps mode 3; ReadGeometry goes by the
// reported mode, so graphicsActive stays false.
TEST(VideoModesTest, ModeTheBiosRefusesLeavesTheModeInForce) {
  StartMachine("ega");
  EnterGraphicsMode(18);
  EXPECT_EQ(geometry.mode, 3);
  EXPECT_FALSE(graphicsActive);
}

// A planar mode set leaves write mode 2 and the bit mask register selected.
TEST(VideoModesTest, PlanarModesEndInWriteMode2) {
  platform::Machine& machine = StartMachine("vga");
  machine.SetPortTracing(true);
  EnterGraphicsMode(18);
  const std::vector<platform::PortAccess> outs = TakeOuts();
  ASSERT_EQ(outs.size(), 3u);
  EXPECT_EQ(outs[0].port, 0x3CE);
  EXPECT_EQ(outs[0].value, 0x05);
  EXPECT_EQ(outs[1].port, 0x3CF);
  // 0Ah is write mode 2 (02h) plus read mode 1 (08h).
  EXPECT_EQ(outs[1].value, 0x0A);
  EXPECT_EQ(outs[2].port, 0x3CE);
  EXPECT_EQ(outs[2].value, 0x08);
  // The screen is cleared to the background colour: plane 0 only.
  EXPECT_EQ(machine.bus().Plane(0)[0], 0xFF);
  // The last byte of the screen: 80 bytes x 480 rows - 1. Background colour 1 sets no bit in plane
  // 1.
  EXPECT_EQ(machine.bus().Plane(1)[38399], 0x00);
}

// Mode 6 takes the foreground colour into the colour select register.
TEST(VideoModesTest, CgaModeSetsTheColourSelectRegister) {
  platform::Machine& machine = StartMachine("cga");
  machine.SetPortTracing(true);
  EnterGraphicsMode(6);
  const std::vector<platform::PortAccess> outs = TakeOuts();
  ASSERT_EQ(outs.size(), 2u);
  EXPECT_EQ(outs[0].port, 0x3D9);
  EXPECT_EQ(outs[0].value, 0x0E);
  EXPECT_EQ(outs[1].port, 0x3D8);
  EXPECT_EQ(outs[1].value, 0x1A);
}

TEST(VideoModesTest, HerculesGraphicsProgramsAndClearsTheCard) {
  platform::Machine& machine = StartMachine("hgc");
  // Fills one byte more than the clear covers, so the test sees both that it works and where it
  // stops.
  for (uint32_t offset = 0; offset < 0x8000; ++offset) {
    platform::PokeByte(0xB000, static_cast<uint16_t>(offset), 0xFF);
  }
  // Taken before the entry, since the expected mode control value is built from it.
  const uint8_t modeControl = platform::PeekByte(0x40, 0x65);
  machine.SetPortTracing(true);
  EnterGraphicsMode(7);
  const std::vector<platform::PortAccess> outs = TakeOuts();
  const uint8_t table[16] = {53, 45, 46, 7, 91, 2, 87, 87, 2, 3, 0, 0, 0, 0, 0, 0};
  // Sixteen index and data pairs, then the configuration and mode control writes: 2 x 16 + 2.
  ASSERT_EQ(outs.size(), 34u);
  for (int r = 0; r < 16; ++r) {
    EXPECT_EQ(outs[2 * r].port, 0x3B4);
    EXPECT_EQ(outs[2 * r].value, r);
    EXPECT_EQ(outs[2 * r + 1].port, 0x3B5);
    EXPECT_EQ(outs[2 * r + 1].value, table[r]);
  }
  EXPECT_EQ(outs[32].port, 0x3BF);
  EXPECT_EQ(outs[32].value, 1);
  EXPECT_EQ(outs[33].port, 0x3B8);
  EXPECT_EQ(outs[33].value, (modeControl | 0x02) & 0x7F);
  EXPECT_TRUE(graphicsActive);
  EXPECT_EQ(geometry.mode, 7);
  const platform::SystemBus& bus = machine.bus();
  bool cleared = true;
  for (uint32_t offset = 0; offset < 32767; ++offset) cleared &= bus.Peek(0xB0000 + offset) == 0;
  EXPECT_TRUE(cleared);
  // 32767 is a count, so the last offset cleared is 32766 and this marker survives.
  EXPECT_EQ(bus.Peek(0xB0000 + 32767), 0xFF);
}

TEST(VideoModesTest, HerculesTextStateIsSavedOnceAndPutBackOnce) {
  platform::Machine& machine = StartMachine("hgc");
  const std::vector<uint8_t> textState = BiosVideoState();
  EnterGraphicsMode(7);

  // Alt-C re-enters the mode while graphics is active: nothing is saved again.
  platform::PokeByte(0x40, 0x66, 0x5A);
  // The live palette byte is now 5Ah; a second save here would carry it into the comparison with
  // textState below.
  EnterGraphicsMode(7);
  ASSERT_TRUE(graphicsActive);

  // Alt-H: the BIOS still reports mode 7, so graphics stays active until the
  // title screen leaves it.
  InitDisplay();
  ASSERT_TRUE(graphicsActive);
  for (uint16_t offset = 0; offset <= 0x1000; ++offset) platform::PokeByte(0xB000, offset, 0x77);
  machine.SetPortTracing(true);
  // Changed again, so that the leave has to write this byte back to match textState.
  platform::PokeByte(0x40, 0x66, 0x5A);
  LeaveGraphicsMode();
  EXPECT_FALSE(graphicsActive);
  EXPECT_EQ(BiosVideoState(), textState);

  const std::vector<platform::PortAccess> outs = TakeOuts();
  const uint8_t table[16] = {97, 80, 82, 15, 25, 6, 25, 25, 2, 13, 11, 12, 0, 0, 0, 0};
  // No configuration write here, unlike on entry: 2 x 16 + 1.
  ASSERT_EQ(outs.size(), 33u);
  for (int r = 0; r < 16; ++r) EXPECT_EQ(outs[2 * r + 1].value, table[r]) << "register " << r;
  EXPECT_EQ(outs[32].port, 0x3B8);
  EXPECT_EQ(outs[32].value, 0x28);
  bool cleared = true;
  for (uint32_t offset = 0; offset <= 0x1000; ++offset) {
    cleared &= machine.bus().Peek(0xB0000 + offset) == 0;
  }
  EXPECT_TRUE(cleared);

  // Once put back, a second leave does nothing.
  platform::PokeByte(0x40, 0x66, 0x5A);
  // The flag is down, so this returns before the restore and 5Ah survives.
  LeaveGraphicsMode();
  EXPECT_EQ(platform::PeekByte(0x40, 0x66), 0x5A);
  EXPECT_TRUE(TakeOuts().empty());
}

// A text mode set ends the BIOS's graphics modes (Hercules graphics is not
// one) without putting the saved text state back.
TEST(VideoModesTest, TextModeSetEndsBiosGraphics) {
  for (const char* machineList : {"cga", "ega", "vga"}) {
    SCOPED_TRACE(machineList);
    StartMachine(machineList);
    // Picks a mode that each adapter accepts; the EGA gets 16 because its BIOS refuses 18.
    EnterGraphicsMode(adapterCode == kAdapterCga ? 6 : adapterCode == kAdapterEga ? 16 : 18);
    ASSERT_TRUE(graphicsActive);
    InitDisplay();
    EXPECT_FALSE(graphicsActive);
  }
}

// UpdateColourAttributes: the text attribute of the two colours (white on
// black on a monochrome card), the background cut to the eight that an
// attribute holds on a colour one.
TEST(VideoModesTest, AttributeCombinesForegroundAndBackground) {
  struct Case {
    const char* machine;
    uint8_t foreground, background;
    uint8_t attribute, backgroundAfter;
  };
  // On vga, 15 over 9: 9 & 7 = 1, and 15 + 16 x 1 = 1Fh. The mda row keeps background 12 because
  // mode 7 skips the mask.
  const Case cases[] = {
      {"vga", 14, 1, 0x1E, 1}, {"vga", 15, 9, 0x1F, 1}, {"vga", 0, 7, 0x70, 7},
      {"cga", 2, 4, 0x42, 4},  {"hgc", 14, 1, 0x0F, 1}, {"mda", 3, 12, 0x0F, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.machine << " " << int(c.foreground) << "/" << int(c.background));
    StartMachine(c.machine);
    colours.foreground = c.foreground;
    colours.background = c.background;
    UpdateColourAttributes();
    EXPECT_EQ(colours.textAttribute, c.attribute);
    EXPECT_EQ(colours.background, c.backgroundAfter);
    // The console holds its own attribute, which has to follow the record.
    EXPECT_EQ(platform::TextAttribute(), c.attribute);
  }
}

}  // namespace
}  // namespace kurvo
