/*
 * Installs machines by name and looks at what a program would find in their memory: the BIOS data
 * area, the text screen, the ROM font and ordinary RAM. The Peek and Poke functions act on the
 * current machine, so each test installs one before its first access. Installing another replaces
 * it, which one test checks directly.
 */
#include "platform/machine.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/bios_data.h"
#include "platform/fonts.h"
#include "platform/memory.h"
#include "platform/system_bus.h"
#include "platform/testing/machine_by_name.h"

namespace platform {
namespace {

// The machine starts in the text mode of its first card, with the equipment
// word saying which display that is and a cleared screen.
TEST(Machine, StartsInTheFirstCardsMode) {
  const struct {
    const char* machine;
    uint8_t mode;
    uint8_t equipmentVideo;  // bits 4-5
    uint16_t crtcPort;
  } cases[] = {
      {"vga", 3, 2, 0x3D4},      {"vga-mono", 7, 3, 0x3B4}, {"mcga", 3, 2, 0x3D4},
      {"ega", 3, 2, 0x3D4},      {"ega-cd", 3, 2, 0x3D4},   {"ega-mono", 7, 3, 0x3B4},
      {"cga", 3, 2, 0x3D4},      {"mda", 7, 3, 0x3B4},      {"hgc", 7, 3, 0x3B4},
      {"hgc-plus", 7, 3, 0x3B4}, {"incolor", 7, 3, 0x3B4},  {"vga+hgc", 3, 2, 0x3D4},
      {"hgc+vga", 7, 3, 0x3B4},  {"cga+mda", 3, 2, 0x3D4},  {"mda+cga", 7, 3, 0x3B4},
  };
  for (const auto& c : cases) {
    InstallMachineByName(c.machine);
    EXPECT_EQ(PeekByte(0x40, 0x49), c.mode) << c.machine;
    // Bits 4-5 hold 2 for an 80-column colour display and 3 for a monochrome one, so a word with
    // 30h set there gives 3.
    EXPECT_EQ((PeekWord(0x40, 0x10) >> 4) & 3, c.equipmentVideo) << c.machine;
    EXPECT_EQ(PeekWord(0x40, 0x63), c.crtcPort) << c.machine;
    EXPECT_EQ(PeekWord(0x40, 0x4A), 80) << c.machine;
    // A cleared text screen: blanks in attribute 07h.
    const uint16_t segment = c.mode == 7 ? 0xB000 : 0xB800;
    EXPECT_EQ(PeekWord(segment, 0), 0x0720) << c.machine;
    // A cell takes two bytes, so the last of the 80x25 cells starts at 4000 - 2 = 3998.
    EXPECT_EQ(PeekWord(segment, 2 * 80 * 25 - 2), 0x0720) << c.machine;
  }
}

TEST(Machine, RomHoldsTheEightByEightFontOfTheFirstHalf) {
  InstallMachineByName("cga");
  // Codes 0 and 7Fh are the two ends of the half held in ROM. 'A' is 65, so its rows start 520
  // bytes into the font, at F000:FC76.
  for (int code : {0, int{'A'}, int{'0'}, 0x7F}) {
    for (int row = 0; row < 8; ++row) {
      EXPECT_EQ(PeekByte(kRomFontSegment, static_cast<uint16_t>(kRomFontOffset + 8 * code + row)),
                kFont8x8[8 * code + row]);
    }
  }
  // 'A' is not blank, and the ROM cannot be overwritten.
  uint8_t any = 0;
  for (int row = 0; row < 8; ++row)
    any |= PeekByte(kRomFontSegment, kRomFontOffset + 8 * 'A' + row);
  // The comparison above would also pass if both fonts were all zero, so one letter must have some
  // dot set.
  EXPECT_NE(any, 0);
  const uint8_t before = PeekByte(kRomFontSegment, kRomFontOffset + 8 * 'A');
  // The complement differs from the old byte in each bit, so a write that got through would show.
  PokeByte(kRomFontSegment, kRomFontOffset + 8 * 'A', static_cast<uint8_t>(~before));
  EXPECT_EQ(PeekByte(kRomFontSegment, kRomFontOffset + 8 * 'A'), before);
}

TEST(Machine, InstallingReplacesTheCurrentMachine) {
  Machine& first = InstallMachineByName("vga");
  // This address lies outside the video windows, so it tests ordinary memory: the next machine
  // must start with 0 here, not with the 5Ah left by this one.
  PokeByte(0x1000, 0, 0x5A);
  EXPECT_EQ(&CurrentMachine(), &first);
  InstallMachineByName("cga");
  EXPECT_TRUE(HasCurrentMachine());
  EXPECT_EQ(PeekByte(0x1000, 0), 0);
  EXPECT_EQ(CurrentMachine().config().cards[0].kind, CardKind::kCga);
}

TEST(Machine, NoAdapterStillKeepsTheDataArea) {
  Machine& machine = InstallMachineByName("none");
  EXPECT_EQ(machine.bus().cardCount(), 0);
  EXPECT_EQ(PeekByte(0x40, 0x49), 3);
  EXPECT_EQ(PeekWord(0x40, 0x4A), 80);
  // With no card to decode the window, the read gives FFh, although the data area still reports
  // mode 3 and 80 columns.
  EXPECT_EQ(PeekByte(0xB800, 0), 0xFF);
}

}  // namespace
}  // namespace platform
