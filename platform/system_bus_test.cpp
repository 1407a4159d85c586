/*
 * Checks the block fill against plain writes on two buses prepared in the same way. Each case
 * names a machine, a video mode, some register settings and a span; one bus takes the span through
 * WriteSpan, the other through a loop of Write calls. Planes, visible bytes, latches and registers
 * must then agree, so a shortcut in a card's fill shows up as a difference.
 */
#include "platform/system_bus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/display_card.h"
#include "platform/ega_vga.h"
#include "platform/machine_config.h"

namespace platform {
namespace {

struct SpanCase {
  const char* name;
  const char* machine;
  int mode;
  // Register writes (and a read that loads the latches) before the span.
  std::function<void(SystemBus&)> setUp;
  uint32_t address;
  uint32_t count;
  uint32_t step;
};

// The index goes out first, because it selects the register that the following data write sets.
void Graphics(SystemBus& bus, uint8_t index, uint8_t value) {
  bus.Out(0x3CE, index);
  bus.Out(0x3CF, value);
}

void MapMask(SystemBus& bus, uint8_t planes) {
  bus.Out(0x3C4, 2);
  bus.Out(0x3C5, planes);
}

std::unique_ptr<SystemBus> MakeBus(const SpanCase& c) {
  MachineConfig config;
  std::string error;
  EXPECT_TRUE(ParseMachineList(c.machine, &config, &error)) << error;
  auto bus = std::make_unique<SystemBus>(config);
  bus->card(0).ProgramMode(c.mode, true);
  // Something to overwrite, and latches that differ plane by plane.
  for (uint32_t at = 0xA0000; at < 0xC0000; at += 7) bus->Write(at, static_cast<uint8_t>(at));
  // Runs after the pattern is written, so that its registers do not alter the pattern and its
  // reads load latches from it.
  if (c.setUp) c.setUp(*bus);
  return bus;
}

// The BIOS's block fills may work a card at a time, but must leave every
// byte, latch and register as the same writes one by one do.
TEST(SystemBusWriteSpan, LeavesWhatTheWritesOneByOneLeave) {
  // The span from AFF00h to B00FFh begins inside the range the card decodes and ends outside it,
  // which sends WriteSpan down its address-by-address path.
  const SpanCase cases[] = {
      {"planar write mode 0: set/reset, rotate, xor, bit mask, map mask", "vga", 18,
       [](SystemBus& v) {
         v.Read(0xA0123);
         Graphics(v, 0, 0x05);
         Graphics(v, 1, 0x03);
         // 1Bh rotates the written byte right by 3 and xors it with the latches, so C3h goes in as
         // 78h. Planes 0 and 1 take their set/reset bits instead, and map mask 0Dh keeps plane 1
         // unwritten.
         Graphics(v, 3, 0x1B);
         Graphics(v, 8, 0x5A);
         MapMask(v, 0x0D);
       },
       0xA0100, 1000, 1},
      {"planar write mode 2, or", "vga", 18,
       [](SystemBus& v) {
         v.Read(0xA0042);
         Graphics(v, 5, 0x02);
         Graphics(v, 3, 0x10);
         Graphics(v, 8, 0x3C);
       },
       0xA2000, 640, 3},
      {"planar write mode 3", "vga", 18,
       [](SystemBus& v) {
         v.Read(0xA0042);
         Graphics(v, 5, 0x03);
         Graphics(v, 0, 0x0A);
         Graphics(v, 3, 0x02);
       },
       0xA0000, 80 * 16, 1},
      {"planar write mode 1 copies the latches", "ega", 16,
       [](SystemBus& v) {
         // Write mode 1 stores the latches and ignores the value written, so this read decides
         // what the span leaves.
         v.Read(0xA1234);
         Graphics(v, 5, 0x01);
       },
       0xA0500, 300, 1},
      {"a span that runs out of the window", "vga", 18, nullptr, 0xAFF00, 0x200, 1},
      {"odd/even text, the characters", "vga", 3, nullptr, 0xB8000, 2000, 2},
      {"odd/even text, the attributes", "ega", 3, [](SystemBus& v) { v.Read(0xB8011); }, 0xB8001,
       80, 2},
      {"odd/even text, byte by byte", "vga", 3, nullptr, 0xB8100, 99, 1},
      {"chained four ways, one plane", "vga", 19, nullptr, 0xA0002, 1000, 4},
      {"chained four ways, byte by byte", "vga", 19, nullptr, 0xA0001, 1000, 1},
      {"CGA graphics round the bank mirror", "cga", 6, nullptr, 0xBBF00, 0x300, 1},
      {"MCGA", "mcga", 6, nullptr, 0xB9000, 500, 2},
      {"Hercules", "hgc", 7, nullptr, 0xB0000, 4000, 2},
      {"two cards at one address", "vga+hgc", 3,
       [](SystemBus& v) {
         v.card(1).Out(0x3BF, 0x03);  // the Hercules upper page at B8000h
       },
       0xB8000, 0x1000, 1},
  };
  for (const SpanCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<SystemBus> spanned = MakeBus(c);
    std::unique_ptr<SystemBus> single = MakeBus(c);
    // One starting count serves both buses, as both went through the same preparation.
    const uint64_t before = single->changeCount();
    spanned->WriteSpan(c.address, c.count, c.step, 0xC3);
    for (uint32_t i = 0; i < c.count; ++i) single->Write(c.address + i * c.step, 0xC3);

    EXPECT_EQ(spanned->changeCount() > before, single->changeCount() > before);
    for (int p = 0; p < 4; ++p) {
      EXPECT_EQ(std::memcmp(spanned->Plane(p), single->Plane(p), 0x10000), 0) << "plane " << p;
    }
    int differences = 0;
    for (uint32_t at = 0xA0000; at < 0xC0000; ++at) {
      // Peek leaves the latches as the writes left them for the check below. After three differing
      // bytes the rest are counted without a message.
      if (spanned->Peek(at) != single->Peek(at) && ++differences <= 3) {
        ADD_FAILURE() << std::hex << "byte " << at;
      }
    }
    for (int i = 0; i < spanned->cardCount(); ++i) {
      const auto* a = dynamic_cast<const EgaVga*>(&spanned->card(i));
      const auto* b = dynamic_cast<const EgaVga*>(&single->card(i));
      // Other cards have no latches or registers to compare here.
      if (a == nullptr) continue;
      for (int p = 0; p < 4; ++p) EXPECT_EQ(a->latch(p), b->latch(p));
      EXPECT_TRUE(a->graphics() == b->graphics());
      EXPECT_TRUE(a->sequencer() == b->sequencer());
    }
  }
}

}  // namespace
}  // namespace platform
