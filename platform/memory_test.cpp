/*
 * Checks which addresses each display card answers, by writing a byte through the processor's own
 * accesses and reading it back, there or at another address. Each test installs the machines it
 * needs by name first, because the accesses go to whichever machine is current.
 */
#include "platform/memory.h"

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/ports.h"
#include "platform/testing/machine_by_name.h"

namespace platform {
namespace {

// A byte written at one address shows at the mirrors (and only there).
struct MirrorCase {
  const char* machine;
  uint16_t segment, offset;
  uint16_t mirrorSegment, mirrorOffset;
  bool mirrored;
};

TEST(Memory, VideoWindowsMirrorAsTheCardsDecode) {
  const MirrorCase cases[] = {
      {"cga", 0xB800, 0x0010, 0xBC00, 0x0010, true},  // 16 KiB mirrored through BFFFh
      {"cga", 0xB800, 0x0010, 0xB800, 0x4010, true},
      {"cga", 0xB800, 0x3FFF, 0xBC00, 0x3FFF, true},
      {"mda", 0xB000, 0x0123, 0xB100, 0x0123, true},  // 4 KiB mirrored through B7FFh
      {"mda", 0xB000, 0x0123, 0xB700, 0x0123, true},
      {"hgc", 0xB000, 0x0123, 0xB100, 0x0123, false},  // 64 KiB, no mirror
      {"mcga", 0xB800, 0x0010, 0xB800, 0x4010, false},
      {"vga", 0xB800, 0x0010, 0xB800, 0x4010, false},
  };
  for (const MirrorCase& c : cases) {
    InstallMachineByName(c.machine);
    PokeByte(c.segment, c.offset, 0x5A);
    EXPECT_EQ(PeekByte(c.segment, c.offset), 0x5A) << c.machine;
    // Comparing with 5Ah first gives a bool, so one line serves both kinds of case: a mirror must
    // show the byte, a separate cell must not.
    EXPECT_EQ(PeekByte(c.mirrorSegment, c.mirrorOffset) == 0x5A, c.mirrored)
        << c.machine << " " << std::hex << c.mirrorSegment << ":" << c.mirrorOffset;
  }
}

TEST(Memory, UndecodedWindowsReadFFAndDropWrites) {
  const struct {
    const char* machine;
    uint16_t segment;
  } cases[] = {
      {"mda", 0xB800}, {"hgc", 0xB800},      {"cga", 0xB000},  {"cga", 0xA000},
      {"vga", 0xA000},  // text mode: the graphics controller maps B800h only
      {"vga", 0xB000}, {"vga-mono", 0xB800}, {"none", 0xB800}, {"vga", 0xC000},
  };
  for (const auto& c : cases) {
    InstallMachineByName(c.machine);
    // 12h differs from FFh, so a byte that was stored after all would show in the read.
    PokeByte(c.segment, 0x20, 0x12);
    EXPECT_EQ(PeekByte(c.segment, 0x20), 0xFF) << c.machine << " " << std::hex << c.segment;
  }
}

TEST(Memory, HerculesUpperPageAppearsOnlyWithConfigurationBit1) {
  InstallMachineByName("hgc");
  PokeByte(0xB800, 0, 0x11);
  EXPECT_EQ(PeekByte(0xB800, 0), 0xFF);
  // Both writes to 3BFh keep bit 0 set, so bit 1 is all that changes between them.
  Out(0x3BF, 0x03);
  PokeByte(0xB800, 0, 0x22);
  EXPECT_EQ(PeekByte(0xB800, 0), 0x22);
  EXPECT_EQ(PeekByte(0xB000, 0x8000), 0x22);  // the same 64 KiB seen from B000h
  Out(0x3BF, 0x01);
  EXPECT_EQ(PeekByte(0xB800, 0), 0xFF);
}

// The Hercules card declines B8000h while its bit 1 is clear, so the byte written there goes to
// the CGA and the two values stay apart.
TEST(Memory, CgaBesideHerculesKeepsB800WhileTheUpperPageIsOff) {
  InstallMachineByName("cga+hgc");
  PokeByte(0xB800, 0, 0x33);
  PokeByte(0xB000, 0, 0x44);
  EXPECT_EQ(PeekByte(0xB800, 0), 0x33);
  EXPECT_EQ(PeekByte(0xB000, 0), 0x44);
}

TEST(Memory, WordsAreLittleEndianAndRamIsPlain) {
  InstallMachineByName("vga");
  PokeWord(0x2000, 0x0010, 0xBEEF);
  EXPECT_EQ(PeekByte(0x2000, 0x0010), 0xEF);
  EXPECT_EQ(PeekByte(0x2000, 0x0011), 0xBE);
  // 2000:0010 and 2001:0000 both come to 20010h.
  EXPECT_EQ(PeekWord(0x2001, 0x0000), 0xBEEF);         // the same linear address
  EXPECT_EQ(LinearAddress(0xFFFF, 0x0010), 0x00000u);  // wraps at 1 MiB
}

}  // namespace
}  // namespace platform
