// The EGA/VGA graphics controller as the program drives it.
#include "platform/ega_vga.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/planar_paint.h"
#include "platform/ports.h"
#include "platform/scanout.h"
#include "platform/system_bus.h"
#include "platform/testing/machine_by_name.h"

namespace platform {
namespace {

// The two colours are complements in the four planes (0001b and 1110b), so a pixel that changes
// from one to the other changes in every plane, and a plane left out gives a wrong colour.
constexpr uint8_t kBackground = 1;
constexpr uint8_t kForeground = 14;

// Gathers a pixel's colour from one bit of each plane, plane 0 lowest. It goes through the bus's
// plane pointers instead of processor reads, so the latches keep their contents and a test may
// look between two accesses. For x = 10, y = 20 it takes bit 5 of byte 1601.
int PixelColour(int x, int y) {
  const SystemBus& bus = CurrentMachine().bus();
  const int at = y * 80 + x / 8;
  int colour = 0;
  for (int p = 0; p < 4; ++p) colour |= ((bus.Plane(p)[at] >> (7 - x % 8)) & 1) << p;
  return colour;
}

// Calls the BIOS video service with the function number in the high byte of ax. A mode number
// passed alone therefore means function 0, set mode.
void CallVideo(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Registers regs;
  regs.ax = ax;
  regs.bx = bx;
  regs.cx = cx;
  regs.dx = dx;
  VideoInterrupt(regs);
}

// What EnterGraphicsMode leaves: the mode, a screen of background colour,
// write mode 2 / read mode 1, the index on the bit mask.
void EnterPlanarMode(uint8_t mode, int rows) {
  CallVideo(mode);
  // Function 6 with a line count of 0 blanks the window from cx to dx with the colour in the high
  // byte of bx. For 30 rows dx is 1D4Fh: row 29, column 79.
  CallVideo(0x0600, kBackground << 8, 0, static_cast<uint16_t>(((rows - 1) << 8) | 79));
  Out(0x3CE, 0x05);
  Out(0x3CF, 0x0A);
  // PutPixel writes the data port without choosing an index, so the bit mask must stay selected on
  // leaving here.
  Out(0x3CE, 0x08);
}

// Needs write mode 2 and index 8 still selected at 3CEh. The mask lets one bit through and the
// latches supply the other seven: x = 10 gives mask 20h, so bit 5 takes the colour and the rest go
// back as read.
void PutPixel(int x, int y, uint8_t colour) {
  const uint16_t offset = static_cast<uint16_t>(y * 80 + x / 8);
  Out(0x3CF, static_cast<uint8_t>(1 << (7 - x % 8)));
  // The read is made for its effect on the latches. Without it the seven neighbours would be
  // written from whichever byte was read last.
  PeekByte(0xA000, offset);
  PokeByte(0xA000, offset, colour);
}

// The text rows are what the BIOS needs to clear the screen, the height in dots what the test
// needs to stay inside it: 30 rows of 16 dots make 480, 25 of 14 make 350.
struct PlanarCase {
  const char* machine;
  uint8_t mode;
  int rows;
  int height;
};

const PlanarCase kPlanarCases[] = {
    {"vga", 18, 30, 480}, {"vga", 16, 25, 350}, {"ega", 16, 25, 350}, {"vga-mono", 18, 30, 480}};

TEST(GraphicsController, PutPixelChangesOnePixelAndNoOther) {
  for (const PlanarCase& c : kPlanarCases) {
    SCOPED_TRACE(c.machine);
    InstallMachineByName(c.machine);
    EnterPlanarMode(c.mode, c.rows);
    // These include a pixel near the top left, the last pixel of the screen and, at x = 320, the
    // first pixel of a byte. Looking 9 dots to either side always reaches into the neighbouring
    // bytes, where the screen has them.
    const struct { int x, y; } pixels[] = {{1, 1}, {9, 6}, {639, c.height - 1}, {320, 100}};
    for (const auto& p : pixels) {
      PutPixel(p.x, p.y, kForeground);
      for (int dx = -9; dx <= 9; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
          const int x = p.x + dx, y = p.y + dy;
          if (x < 0 || x >= 640 || y < 0 || y >= c.height) continue;
          EXPECT_EQ(PixelColour(x, y), (dx == 0 && dy == 0) ? kForeground : kBackground)
              << x << "," << y;
        }
      }
      PutPixel(p.x, p.y, kBackground);
      EXPECT_EQ(PixelColour(p.x, p.y), kBackground);
    }
  }
}

TEST(GraphicsController, ReadModeOneComparesEveryPlane) {
  for (const PlanarCase& c : kPlanarCases) {
    SCOPED_TRACE(c.machine);
    InstallMachineByName(c.machine);
    EnterPlanarMode(c.mode, c.rows);
    // Both pixels must be drawn before the index moves to 2 below; after that PutPixel would put
    // its mask into the colour compare register.
    PutPixel(10, 20, kForeground);  // bit 5 of byte 20 * 80 + 1
    PutPixel(15, 20, 9);            // bit 0
    const uint16_t offset = 20 * 80 + 1;
    Out(0x3CE, 0x02);
    Out(0x3CF, kBackground);
    // A set bit marks a pixel that matches. The byte covers x = 8 to 15, and all but bits 5 and 0
    // are background: FFh less 21h is DEh.
    EXPECT_EQ(PeekByte(0xA000, offset), 0xDE);
    Out(0x3CF, kForeground);
    EXPECT_EQ(PeekByte(0xA000, offset), 0x20);
    // Colour don't care: compare plane 0 only (14 has it clear, 1 and 9 set).
    Out(0x3CE, 0x07);
    Out(0x3CF, 0x01);
    Out(0x3CE, 0x02);
    Out(0x3CF, 0x01);
    // With plane 0 alone compared, colour 9 counts as a match for 1, so bit 0 is set again and bit
    // 5 alone stays clear.
    EXPECT_EQ(PeekByte(0xA000, offset), 0xDF);
    Out(0x3CE, 0x07);
    Out(0x3CF, 0x00);
    // With no plane compared nothing can differ, so every pixel matches.
    EXPECT_EQ(PeekByte(0xA000, offset), 0xFF);
  }
}

TEST(GraphicsController, WriteModeOnePutsBackWhatTheLatchesHeld) {
  InstallMachineByName("vga");
  EnterPlanarMode(18, 30);
  PutPixel(100, 50, kForeground);
  PutPixel(103, 50, 4);
  const uint16_t offset = 50 * 80 + 12;
  // The editor's cursor mark: all eight pixels in the foreground, then back.
  Out(0x3CF, 0xFF);
  // Loads the old pixels into the latches, where they must survive until the restoring write. No
  // processor read may come between; PixelColour reads the planes directly and does not disturb
  // them.
  PeekByte(0xA000, offset);
  PokeByte(0xA000, offset, 7);
  for (int x = 96; x < 104; ++x) EXPECT_EQ(PixelColour(x, 50), 7);
  Out(0x3CE, 0x05);
  Out(0x3CF, 0x01);
  // Write mode 1 stores the latches and ignores the processor's value, so the 0 has no effect.
  PokeByte(0xA000, offset, 0x00);
  // Index 5 is still selected, so this restores the usual mode before the index returns to the bit
  // mask.
  Out(0x3CF, 0x0A);
  Out(0x3CE, 0x08);
  for (int x = 96; x < 104; ++x) {
    EXPECT_EQ(PixelColour(x, 50), x == 100 ? kForeground : x == 103 ? 4 : kBackground) << x;
  }
}

// Write mode 0 honours set/reset, the rotation, the function and the map
// mask.
TEST(GraphicsController, WriteModeZeroHonoursItsRegisters) {
  Machine& machine = InstallMachineByName("ega");
  CallVideo(16);  // write mode 0, bit mask FFh, all planes
  PokeByte(0xA000, 0, 0xF0);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(machine.bus().Plane(p)[0], 0xF0);
  // Set/reset for planes 0 and 1 (set/reset value 1: plane 0 ones, plane 1 zeros).
  Out(0x3CE, 0);
  Out(0x3CF, 0x01);
  Out(0x3CE, 1);
  Out(0x3CF, 0x03);
  PokeByte(0xA000, 1, 0x0F);
  EXPECT_EQ(machine.bus().Plane(0)[1], 0xFF);
  EXPECT_EQ(machine.bus().Plane(1)[1], 0x00);
  EXPECT_EQ(machine.bus().Plane(2)[1], 0x0F);
  Out(0x3CF, 0x00);
  // Rotate by 4 and XOR with the latches, plane 2 only through the map mask.
  Out(0x3C4, 2);
  Out(0x3C5, 0x04);
  Out(0x3CE, 3);
  Out(0x3CF, 0x18 | 4);
  PeekByte(0xA000, 2);  // latches: zeros
  PokeByte(0xA000, 2, 0x3C);
  PeekByte(0xA000, 2);  // latches: plane 2 = C3h
  PokeByte(0xA000, 2, 0x3C);
  EXPECT_EQ(machine.bus().Plane(2)[2], 0x00);
  EXPECT_EQ(machine.bus().Plane(3)[2], 0x00);
  PokeByte(0xA000, 2, 0x0F);  // the latches still hold C3h: F0h XOR C3h
  EXPECT_EQ(machine.bus().Plane(2)[2], 0x33);
  // Read mode 0 returns the selected plane.
  Out(0x3CE, 4);
  Out(0x3CF, 2);
  EXPECT_EQ(PeekByte(0xA000, 1), 0x0F);
}

TEST(GraphicsController, OnlyTheProcessorsReadsLoadTheLatches) {
  Machine& machine = InstallMachineByName("vga");
  EnterPlanarMode(18, 30);
  PutPixel(0, 0, 5);
  // The cast is unchecked, so card 0 of the machine must be an EgaVga.
  const auto& ega = static_cast<const EgaVga&>(machine.bus().card(0));
  PeekByte(0xA000, 100);  // background everywhere
  // Background is colour 1: plane 0 all ones, plane 2 all zeros. Colour 5 at pixel 0 sets bit 7 of
  // plane 2, so latch 2 shows which byte was loaded last.
  EXPECT_EQ(ega.latch(0), 0xFF);
  EXPECT_EQ(ega.latch(2), 0x00);
  machine.bus().Peek(0xA0000);  // the host's look leaves them alone
  EXPECT_EQ(ega.latch(2), 0x00);
  PeekByte(0xA000, 0);
  EXPECT_EQ(ega.latch(2), 0x80);
}

// The graphics controller with the planes side by side, written plainly
// from the registers' meaning, one plane at a time.
struct ReferenceController {
  uint8_t planes[4][256] = {};
  uint8_t latches[4] = {};
  uint8_t setReset = 0, enableSetReset = 0, colourCompare = 0, dataRotate = 0, readMap = 0;
  // These starting values must match what the mode set leaves in the card, or the two part before
  // the first register write.
  uint8_t mode = 0, colourDontCare = 0x0F, bitMask = 0xFF, mapMask = 0x0F;
  bool vga = true;

  // Rotates to the right, bits leaving at the bottom coming back at the top: 0Fh by 1 is 87h.
  static uint8_t Rotated(uint8_t value, int count) {
    count &= 7;
    return static_cast<uint8_t>(count == 0 ? value : (value >> count) | (value << (8 - count)));
  }
  // Loads all four latches in either read mode, as later writes depend on them. In read mode 1
  // each compared plane clears the bits that differ from its compare bit: a plane byte of DFh
  // against 1 leaves DFh.
  uint8_t Read(int at) {
    for (int p = 0; p < 4; ++p) latches[p] = planes[p][at];
    if ((mode & 0x08) == 0) return latches[readMap & 3];
    uint8_t result = 0xFF;
    for (int p = 0; p < 4; ++p) {
      if (((colourDontCare >> p) & 1) == 0) continue;
      result &= static_cast<uint8_t>(~(latches[p] ^ (((colourCompare >> p) & 1) ? 0xFF : 0x00)));
    }
    return result;
  }
  // Works out each plane's data and mask from the write mode, applies the logical function against
  // the latch, then merges. The latches are read but not changed, so several writes can follow one
  // read.
  void Write(int at, uint8_t value) {
    // Write mode 3 belongs to the VGA; the EGA's model treats it as mode 0.
    const int writeMode = (mode & 3) == 3 && !vga ? 0 : mode & 3;
    const uint8_t rotated = Rotated(value, dataRotate & 7);
    for (int p = 0; p < 4; ++p) {
      const uint8_t setResetByte = ((setReset >> p) & 1) ? 0xFF : 0x00;
      uint8_t data;
      uint8_t mask = bitMask;
      if (writeMode == 1) {
        data = latches[p];
        mask = 0xFF;
      } else if (writeMode == 2) {
        data = ((value >> p) & 1) ? 0xFF : 0x00;
      } else if (writeMode == 3) {
        // In mode 3 the colour comes from set/reset whatever the enable register says, and the
        // rotated processor byte narrows the bit mask.
        data = setResetByte;
        mask &= rotated;
      } else {
        data = ((enableSetReset >> p) & 1) ? setResetByte : rotated;
      }
      if (writeMode != 1) {
        switch ((dataRotate >> 3) & 3) {
          case 1:
            data &= latches[p];
            break;
          case 2:
            data |= latches[p];
            break;
          case 3:
            data ^= latches[p];
            break;
        }
      }
      if ((mapMask >> p) & 1) {
        // Masked-out bits come from the latch, not from what the plane holds now, so they can
        // change when the latches came from another address. Data FFh, mask 20h and latch 00h
        // store 20h.
        planes[p][at] = static_cast<uint8_t>((data & mask) | (latches[p] & ~mask));
      }
    }
  }
};

// Every write and read mode agrees with the plain reckoning of what it does.
TEST(GraphicsController, ModesAgreeWithThePlainReckoning) {
  // Random register values and accesses, with the usual settings (write
  // mode 2 or 0, all planes, nothing rotated) often, as a program has them.
  for (const char* name : {"vga", "ega"}) {
    SCOPED_TRACE(name);
    Machine& machine = InstallMachineByName(name);
    CallVideo(18 - (std::string(name) == "ega" ? 2 : 0));
    ReferenceController reference;
    reference.vga = std::string(name) == "vga";
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % range;
    };
    int wrong = 0;
    for (int step = 0; step < 20000; ++step) {
      const uint32_t what = next(20);
      if (what == 0) {
        const uint8_t index = static_cast<uint8_t>(next(9));
        const bool usual = next(2) == 0;
        uint8_t value = static_cast<uint8_t>(next(256));
        if (usual && index == 3) value = 0;
        if (usual && index == 5) value = static_cast<uint8_t>((next(2) ? 0x08 : 0) | next(2) * 2);
        if (index == 6) continue;  // the memory window stays
        Out(0x3CE, index);
        Out(0x3CF, value);
        uint8_t* fields[9] = {&reference.setReset,
                              &reference.enableSetReset,
                              &reference.colourCompare,
                              &reference.dataRotate,
                              &reference.readMap,
                              &reference.mode,
                              nullptr,
                              &reference.colourDontCare,
                              &reference.bitMask};
        *fields[index] = value;
      } else if (what == 1) {
        const uint8_t mask = next(2) == 0 ? 0x0F : static_cast<uint8_t>(next(16));
        Out(0x3C4, 2);
        Out(0x3C5, mask);
        reference.mapMask = mask;
      } else if (what < 10) {
        const int at = static_cast<int>(next(256));
        const uint8_t got = PeekByte(0xA000, static_cast<uint16_t>(at));
        const uint8_t expected = reference.Read(at);
        if (got != expected && ++wrong <= 5) ADD_FAILURE() << "read " << step << " at " << at;
      } else {
        const int at = static_cast<int>(next(256));
        const uint8_t value = static_cast<uint8_t>(next(256));
        PokeByte(0xA000, static_cast<uint16_t>(at), value);
        reference.Write(at, value);
      }
    }
    EXPECT_EQ(wrong, 0);
    for (int p = 0; p < 4; ++p) {
      EXPECT_EQ(std::memcmp(machine.bus().Plane(p), reference.planes[p], 256), 0) << "plane " << p;
    }
  }
}

TEST(GraphicsController, ModeSetFillsEveryPlane) {
  // Writes of every kind (the processor's in the planar, odd/even and
  // chained layouts, the BIOS's window fills, a text mode's font), then a
  // mode set: every byte of the four planes is the mode's fill byte.
  for (const int finalMode : {18, 3, 13}) {
    SCOPED_TRACE(finalMode);
    Machine& machine = InstallMachineByName("vga");
    CallVideo(3);
    for (uint16_t at = 0; at < 4000; at += 7) PokeByte(0xB800, at, static_cast<uint8_t>(at));
    CallVideo(18);
    PokeByte(0xA000, 38399, 0x5A);  // write mode 0, all planes
    CallVideo(0x0600, 0x0400, 0x0102, 0x0304);
    CallVideo(19);
    PokeByte(0xA000, 64001, 0x77);
    CallVideo(0x80 | 3);  // no clear: keeps what is there, loads the font
    PokeByte(0xB800, 3999, 0x1F);
    CallVideo(static_cast<uint16_t>(finalMode));
    const bool text = finalMode == 3;
    int wrong = 0;
    for (int p = 0; p < 4; ++p) {
      const uint8_t fill = !text ? 0x00 : p == 0 ? 0x20 : p == 1 ? 0x07 : 0x00;
      for (uint32_t at = 0; at < 0x10000; ++at) {
        // Plane 2 of a text mode holds the font's 256 glyphs of 32 bytes.
        if (text && p == 2 && at < 256 * 32) continue;
        if (machine.bus().Plane(p)[at] != fill && ++wrong <= 5) {
          ADD_FAILURE() << "plane " << p << " byte " << at;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// In the text modes characters go to plane 0 and attributes to plane 1.
TEST(GraphicsController, TextModesUsePlanesZeroAndOne) {
  for (const char* name : {"vga", "ega", "ega-mono", "vga-mono"}) {
    SCOPED_TRACE(name);
    Machine& machine = InstallMachineByName(name);
    const uint16_t segment = PeekByte(0x40, 0x49) == 7 ? 0xB000 : 0xB800;
    PokeByte(segment, 160, 'K');
    PokeByte(segment, 161, 0x1E);
    EXPECT_EQ(PeekByte(segment, 160), 'K');
    EXPECT_EQ(PeekByte(segment, 161), 0x1E);
    EXPECT_EQ(machine.bus().Plane(0)[160], 'K');
    EXPECT_EQ(machine.bus().Plane(1)[160], 0x1E);
    // The character generator holds the font in plane 2.
    uint8_t glyph = 0;
    for (int row = 0; row < 32; ++row) glyph |= machine.bus().Plane(2)['K' * 32 + row];
    EXPECT_NE(glyph, 0);
  }
}

// The CGA modes read back what was written, in the interlaced layout, on
// every card that has them.
TEST(GraphicsController, CgaModesReadBackWhatWasWritten) {
  for (const char* name : {"vga", "ega", "ega-cd", "mcga", "cga"}) {
    for (uint8_t mode : {4, 5, 6}) {
      SCOPED_TRACE(std::string(name) + " mode " + std::to_string(mode));
      InstallMachineByName(name);
      CallVideo(mode);
      ASSERT_EQ(PeekByte(0x40, 0x49), mode);
      const uint16_t offsets[] = {0, 1, 2, 81, 0x2000, 0x2001, 0x3E7F, 0x1F3F};
      for (uint16_t offset : offsets)
        PokeByte(0xB800, offset, static_cast<uint8_t>(offset * 7 + 3));
      for (uint16_t offset : offsets) {
        EXPECT_EQ(PeekByte(0xB800, offset), static_cast<uint8_t>(offset * 7 + 3)) << offset;
      }
    }
  }
}

TEST(GraphicsController, ModeNineteenChainsFourPlanes) {
  Machine& machine = InstallMachineByName("vga");
  CallVideo(19);
  PokeByte(0xA000, 5, 0x33);
  PokeByte(0xA000, 63999, 0x44);
  EXPECT_EQ(PeekByte(0xA000, 5), 0x33);
  EXPECT_EQ(PeekByte(0xA000, 63999), 0x44);
  // The low two address bits choose the plane and are cleared in the position, not shifted out: 5
  // goes to byte 4 of plane 1, 63999 to byte 63996 of plane 3.
  EXPECT_EQ(machine.bus().Plane(1)[4], 0x33);
  EXPECT_EQ(machine.bus().Plane(3)[63996], 0x44);
}

// A value for each register index that no other index gets.
uint8_t RegisterValue(int index) { return static_cast<uint8_t>(0xA0 + 3 * index); }

// Writes RegisterValue(i) to every index of the three register files, the
// unused indexes too, through the ports.
void WriteEveryRegister() {
  for (int i = 0; i < 8; ++i) {
    Out(0x3C4, static_cast<uint8_t>(i));
    Out(0x3C5, RegisterValue(i));
  }
  for (int i = 0; i < 16; ++i) {
    Out(0x3CE, static_cast<uint8_t>(i));
    Out(0x3CF, RegisterValue(i));
  }
  for (int i = 0; i < 32; ++i) {
    // The reset comes from the colour status port, which answers while the colour addresses are
    // selected, so this needs a colour machine.
    In(0x3DA);  // the next 3C0h write is an index
    Out(0x3C0, static_cast<uint8_t>(i));
    Out(0x3C0, RegisterValue(i));
  }
}

// On the VGA each index of the register files keeps its own value, and the
// unused ones read zero.
TEST(RegisterFiles, EachIndexKeepsItsValueOnTheVga) {
  InstallMachineByName("vga");
  WriteEveryRegister();
  for (int i = 0; i < 8; ++i) {
    Out(0x3C4, static_cast<uint8_t>(i));
    EXPECT_EQ(In(0x3C5), i <= 4 ? RegisterValue(i) : 0x00) << "sequencer " << i;
  }
  for (int i = 0; i < 16; ++i) {
    Out(0x3CE, static_cast<uint8_t>(i));
    EXPECT_EQ(In(0x3CF), i <= 8 ? RegisterValue(i) : 0x00) << "graphics " << i;
  }
  for (int i = 0; i < 32; ++i) {
    In(0x3DA);
    Out(0x3C0, static_cast<uint8_t>(i));
    EXPECT_EQ(In(0x3C1), i <= 0x14 ? RegisterValue(i) : 0x00) << "attribute " << i;
  }
}

TEST(RegisterFiles, TheEgasRegistersAreWriteOnly) {
  InstallMachineByName("ega");
  WriteEveryRegister();
  for (uint16_t port : {0x3C1, 0x3C4, 0x3C5, 0x3CE, 0x3CF}) {
    // FFh cannot be a stored value shining through, as the highest one written is FDh, for index
    // 31.
    EXPECT_EQ(In(port), 0xFF) << std::hex << port;
  }
}

// The named registers are the ones the hardware has at each index.
TEST(RegisterFiles, EachIndexIsTheRegisterOfItsName) {
  for (const char* name : {"vga", "ega"}) {
    SCOPED_TRACE(name);
    Machine& machine = InstallMachineByName(name);
    WriteEveryRegister();
    // The accessors bypass the ports, so the EGA's registers can be checked although its ports do
    // not read them back.
    const auto& card = static_cast<const EgaVga&>(machine.bus().card(0));
    const SequencerRegisters& sequencer = card.sequencer();
    EXPECT_EQ(sequencer.reset, RegisterValue(0));
    EXPECT_EQ(sequencer.clockingMode, RegisterValue(1));
    EXPECT_EQ(sequencer.mapMask, RegisterValue(2));
    EXPECT_EQ(sequencer.characterMapSelect, RegisterValue(3));
    EXPECT_EQ(sequencer.memoryMode, RegisterValue(4));
    const GraphicsRegisters& graphics = card.graphics();
    EXPECT_EQ(graphics.setReset, RegisterValue(0));
    EXPECT_EQ(graphics.enableSetReset, RegisterValue(1));
    EXPECT_EQ(graphics.colourCompare, RegisterValue(2));
    EXPECT_EQ(graphics.dataRotate, RegisterValue(3));
    EXPECT_EQ(graphics.readMapSelect, RegisterValue(4));
    EXPECT_EQ(graphics.mode, RegisterValue(5));
    EXPECT_EQ(graphics.miscellaneous, RegisterValue(6));
    EXPECT_EQ(graphics.colourDontCare, RegisterValue(7));
    EXPECT_EQ(graphics.bitMask, RegisterValue(8));
    const AttributeRegisters& attributes = card.attributes();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(attributes.palette[i], RegisterValue(i)) << i;
    EXPECT_EQ(attributes.modeControl, RegisterValue(0x10));
    EXPECT_EQ(attributes.overscan, RegisterValue(0x11));
    EXPECT_EQ(attributes.colourPlaneEnable, RegisterValue(0x12));
    EXPECT_EQ(attributes.horizontalPanning, RegisterValue(0x13));
    // The EGA's copy holds the value too, although the register takes effect on the VGA.
    EXPECT_EQ(attributes.colourSelect, RegisterValue(0x14));
  }
}

// The six accesses a program makes to paint one byte in two colours in
// write mode 2, as platform::PaintTwoColourByte stands for them.
void PaintBySixAccesses(uint16_t offset, uint8_t bits, uint8_t background, uint8_t foreground) {
  Out(0x3CE, kGraphicsBitMask);
  Out(0x3CF, 0xFF);
  PokeByte(0xA000, offset, background);
  (void)PeekByte(0xA000, offset);
  Out(0x3CF, bits);
  PokeByte(0xA000, offset, foreground);
}

TEST(PaintTwoColourByte, LeavesWhatTheSixAccessesLeaveOrDeclines) {
  struct Case {
    const char* name;
    const char* machine;
    void (*setUp)();
    bool atOnce;  // the card takes the six accesses as one
  };
  const Case cases[] = {
      {"write mode 2 on the VGA", "vga", [] {}, true},
      {"write mode 2 on the EGA", "ega", [] {}, true},
      {"write mode 2 with set/reset and a rotate, which it ignores", "vga",
       [] {
         Out(0x3CE, 0x00);
         Out(0x3CF, 0x05);
         Out(0x3CE, 0x01);
         Out(0x3CF, 0x0F);
         Out(0x3CE, 0x03);
         Out(0x3CF, 0x03);
       },
       true},
      {"write mode 0", "vga",
       [] {
         Out(0x3CE, 0x05);
         Out(0x3CF, 0x00);
       },
       false},
      {"a function on the latches", "vga",
       [] {
         Out(0x3CE, 0x03);
         Out(0x3CF, 0x18);
       },
       false},
      {"two planes written", "vga",
       [] {
         Out(0x3C4, 0x02);
         Out(0x3C5, 0x03);
       },
       false},
      {"the port trace kept", "vga", [] { CurrentMachine().SetPortTracing(true); }, false},
      {"two cards fitted", "vga+hgc", [] {}, false},
  };
  // A glyph's rows over a screen that already shows something; the last
  // paints again what the one before it painted, at the same place.
  const uint8_t rows[] = {0x00, 0x18, 0x3C, 0x66, 0xFF, 0x81, 0x18, 0x18};
  struct State {
    std::vector<uint8_t> planes;
    uint8_t latches[4];
    GraphicsRegisters graphics;
    uint8_t graphicsIndex;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    State states[2];
    for (int fused = 0; fused < 2; ++fused) {
      Machine& machine = InstallMachineByName(c.machine);
      EnterPlanarMode(std::string(c.machine) == "ega" ? 16 : 18, 25);
      for (int x = 0; x < 64; x += 3) PutPixel(x, x / 8, kForeground);
      c.setUp();
      for (int y = 0; y < 8; ++y) {
        const auto offset = static_cast<uint16_t>(std::min(y, 6) * 80 + 2);
        const uint64_t before = PictureChangeCount(machine);
        const bool atOnce =
            fused && PaintTwoColourByte(0xA000, offset, rows[y], kBackground, kForeground);
        if (fused) {
          EXPECT_EQ(atOnce, c.atOnce) << "row " << y;
        }
        if (!atOnce) PaintBySixAccesses(offset, rows[y], kBackground, kForeground);
        // A byte painted as it was is no change of the picture.
        if (atOnce && y == 7) {
          EXPECT_EQ(PictureChangeCount(machine), before);
        }
      }
      State& state = states[fused];
      for (int p = 0; p < 4; ++p) {
        const uint8_t* plane = machine.bus().Plane(p);
        state.planes.insert(state.planes.end(), plane, plane + 0x10000);
      }
      const auto* card = dynamic_cast<const EgaVga*>(&machine.bus().card(0));
      ASSERT_NE(card, nullptr);
      for (int p = 0; p < 4; ++p) state.latches[p] = card->latch(p);
      state.graphics = card->graphics();
      state.graphicsIndex = card->graphicsIndex();
    }
    EXPECT_TRUE(states[0].planes == states[1].planes);
    EXPECT_EQ(std::memcmp(states[0].latches, states[1].latches, 4), 0);
    EXPECT_TRUE(states[0].graphics == states[1].graphics);
    EXPECT_EQ(states[0].graphicsIndex, states[1].graphicsIndex);
  }
}

TEST(PaintMaskedByte, LeavesWhatTheThreeAccessesLeaveOrDeclines) {
  struct Case {
    const char* name;
    const char* machine;
    void (*setUp)();
    bool atOnce;
  };
  const Case cases[] = {
      {"write mode 2, the index on the bit mask", "vga", [] {}, true},
      {"on the EGA", "ega", [] {}, true},
      {"the index on another register", "vga", [] { Out(0x3CE, 0x05); }, false},
      {"write mode 0", "vga",
       [] {
         Out(0x3CE, 0x05);
         Out(0x3CF, 0x00);
         Out(0x3CE, 0x08);
       },
       false},
      {"the port trace kept", "vga", [] { CurrentMachine().SetPortTracing(true); }, false},
      {"two cards fitted", "vga+hgc", [] {}, false},
  };
  // Dots of a line over a screen that shows something, one painted twice.
  const struct {
    int x, y;
    uint8_t colour;
  } dots[] = {{3, 0, kForeground},
              {9, 1, kForeground},
              {9, 1, kForeground},
              {20, 2, kBackground},
              {0, 0, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> planes[2];
    uint8_t latches[2][4];
    uint8_t bitMask[2];
    for (int fused = 0; fused < 2; ++fused) {
      Machine& machine = InstallMachineByName(c.machine);
      EnterPlanarMode(std::string(c.machine) == "ega" ? 16 : 18, 25);
      for (int x = 0; x < 64; x += 5) PutPixel(x, x / 16, kForeground);
      c.setUp();
      for (const auto& dot : dots) {
        const auto offset = static_cast<uint16_t>(dot.y * 80 + dot.x / 8);
        const auto mask = static_cast<uint8_t>(1 << (7 - dot.x % 8));
        const bool atOnce = fused && PaintMaskedByte(0xA000, offset, mask, dot.colour);
        if (fused) {
          EXPECT_EQ(atOnce, c.atOnce);
        }
        if (atOnce) continue;
        Out(0x3CF, mask);
        (void)PeekByte(0xA000, offset);
        PokeByte(0xA000, offset, dot.colour);
      }
      for (int p = 0; p < 4; ++p) {
        const uint8_t* plane = machine.bus().Plane(p);
        planes[fused].insert(planes[fused].end(), plane, plane + 0x10000);
      }
      const auto* card = dynamic_cast<const EgaVga*>(&machine.bus().card(0));
      ASSERT_NE(card, nullptr);
      for (int p = 0; p < 4; ++p) latches[fused][p] = card->latch(p);
      bitMask[fused] = card->graphics().bitMask;
    }
    EXPECT_TRUE(planes[0] == planes[1]);
    EXPECT_EQ(std::memcmp(latches[0], latches[1], 4), 0);
    EXPECT_EQ(bitMask[0], bitMask[1]);
  }
}

}  // namespace
}  // namespace platform
