// Test support for the drawing subsystems: a machine in one of the four
// graphics modes, and probes that read back what video memory holds, as
// pixels, as text cells and as a whole.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "display/adapter_detection.h"
#include "display/video_modes.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/scanout.h"
#include "platform/system_bus.h"
#include "platform/testing/scripted_host.h"
#include "shell/program_entry.h"

namespace kurvo::testing {

struct ScreenSetup {
  const char* name;
  platform::CardKind card;
  platform::DisplayKind display;
  uint8_t adapter;
  uint8_t mode;
};

inline constexpr ScreenSetup kCgaMode6{"Mode6", platform::CardKind::kCga,
                                       platform::DisplayKind::kCgaColour, 2, 6};
inline constexpr ScreenSetup kEgaMode16{"Mode16", platform::CardKind::kEga,
                                        platform::DisplayKind::kEnhancedColour, 3, 16};
inline constexpr ScreenSetup kVgaMode18{"Mode18", platform::CardKind::kVga,
                                        platform::DisplayKind::kAnalogColour, 5, 18};
inline constexpr ScreenSetup kHercules{"Hercules", platform::CardKind::kHgc,
                                       platform::DisplayKind::kMonochrome, 6, 7};
inline constexpr ScreenSetup kEveryMode[] = {kCgaMode6, kEgaMode16, kVgaMode18, kHercules};

inline std::string SetupName(const ScreenSetup& setup) { return setup.name; }

// A fresh machine with one card, driven by `host`, the program at its start
// state, and the graphics mode entered as the title screen would enter it.
inline void StartScreen(const ScreenSetup& setup, platform::ScriptedHost& host) {
  platform::MachineConfig config;
  platform::CardConfig card;
  card.kind = setup.card;
  card.display = setup.display;
  config.cards.push_back(card);
  platform::InstallMachine(config).SetHost(&host);
  ResetProgramState();
  adapterCode = setup.adapter;
  EnterGraphicsMode(setup.mode);
}

// The four plane bytes at an offset of A000h, as the planes hold them (no
// latch loads, no controller registers touched).
inline std::array<uint8_t, 4> PlaneBytes(uint16_t offset) {
  const platform::SystemBus& bus = platform::CurrentMachine().bus();
  std::array<uint8_t, 4> planes{};
  for (int p = 0; p < 4; ++p) planes[p] = bus.Plane(p)[offset];
  return planes;
}

inline uint16_t CgaOffset(int x, int y) {
  return static_cast<uint16_t>((y / 2) * 80 + (y % 2) * 0x2000 + x / 8);
}
inline uint16_t HerculesOffset(int x, int y) {
  return static_cast<uint16_t>((y / 4) * 90 + (y % 4) * 0x2000 + x / 8);
}
inline uint16_t PlanarOffset(int x, int y) {
  return static_cast<uint16_t>(y * geometry.textColumns + x / 8);
}

// The colour of a planar pixel (modes above 7).
inline uint8_t PixelColour(int x, int y) {
  const std::array<uint8_t, 4> planes = PlaneBytes(PlanarOffset(x, y));
  const int bit = 7 - x % 8;
  uint8_t colour = 0;
  for (int p = 0; p < 4; ++p) colour |= static_cast<uint8_t>(((planes[p] >> bit) & 1) << p);
  return colour;
}

// The eight pixels of the byte that holds (x, y), bit 7 leftmost: set bits
// in modes 6 and 7, pixels that differ from the background above 7.
inline uint8_t LitBits(int x, int y) {
  if (geometry.mode == 6) return platform::PeekByte(0xB800, CgaOffset(x, y));
  if (geometry.mode == 7) return platform::PeekByte(0xB000, HerculesOffset(x, y));
  const std::array<uint8_t, 4> planes = PlaneBytes(PlanarOffset(x, y));
  uint8_t bits = 0;
  for (int p = 0; p < 4; ++p) {
    const uint8_t want = (colours.background >> p) & 1 ? 0xFF : 0x00;
    bits |= static_cast<uint8_t>(planes[p] ^ want);
  }
  return bits;
}

inline bool Lit(int x, int y) { return (LitBits(x, y) >> (7 - x % 8)) & 1; }

// Every lit pixel in a rectangle, both corners included, as (x, y) pairs.
inline std::vector<std::pair<int, int>> LitPixels(int left, int top, int right, int bottom) {
  std::vector<std::pair<int, int>> lit;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      if (Lit(x, y)) lit.emplace_back(x, y);
    }
  }
  return lit;
}

// The lit pixels of one pixel row.
inline std::vector<int> LitColumns(int y, int left = 0, int right = 639) {
  std::vector<int> columns;
  for (int x = left; x <= right; ++x) {
    if (Lit(x, y)) columns.push_back(x);
  }
  return columns;
}

// The characters that text cells show, found by matching each cell's top
// eight rows against the ROM font; '?' for a cell that matches no code from
// 32 to 126 or whose rows below the glyph are not blank.
inline std::string ShownText(int column, int row, int count) {
  std::string text;
  for (int c = column; c < column + count; ++c) {
    const int x = 8 * (c - 1);
    const int y = geometry.charHeight * (row - 1);
    std::array<uint8_t, 8> cell{};
    bool belowBlank = true;
    for (int b = 0; b < geometry.charHeight; ++b) {
      const uint8_t bits = LitBits(x, y + b);
      if (b < 8) {
        cell[b] = bits;
      } else if (bits != 0) {
        belowBlank = false;
      }
    }
    char found = '?';
    for (int code = 32; code < 127 && belowBlank; ++code) {
      bool same = true;
      for (int b = 0; b < 8 && same; ++b) {
        same = platform::PeekByte(platform::kRomFontSegment,
                                  static_cast<uint16_t>(platform::kRomFontOffset + 8 * code + b)) ==
               cell[b];
      }
      if (same) {
        found = static_cast<char>(code);
        break;
      }
    }
    text += found;
  }
  return text;
}

// Everything that video memory holds in the mode in force: the CGA or
// Hercules window, or the four planes one after the other. Side-effect free,
// so it may be taken while the program waits for a key.
inline std::vector<uint8_t> SnapshotVideo() {
  std::vector<uint8_t> bytes;
  if (geometry.mode == 6) {
    for (uint32_t o = 0; o < 0x4000; ++o) bytes.push_back(platform::PeekByte(0xB800, o));
  } else if (geometry.mode == 7) {
    for (uint32_t o = 0; o < 0x8000; ++o) bytes.push_back(platform::PeekByte(0xB000, o));
  } else {
    const uint32_t size = static_cast<uint32_t>(geometry.pixelHeight) * geometry.textColumns;
    bytes.resize(4 * size);
    for (uint32_t o = 0; o < size; ++o) {
      const std::array<uint8_t, 4> planes = PlaneBytes(static_cast<uint16_t>(o));
      for (int p = 0; p < 4; ++p) bytes[p * size + o] = planes[p];
    }
  }
  return bytes;
}

// A host that lets a test look at the machine at every key wait, before the
// next key is handed over.
class WatchingHost : public platform::ScriptedHost {
 public:
  std::function<void(int wait)> onWait;

  void WaitForKey(platform::Machine& machine) override {
    if (onWait) onWait(waits_);
    ++waits_;
    platform::ScriptedHost::WaitForKey(machine);
  }

 private:
  int waits_ = 0;
};

// The picture as the adapter shows it, side-effect free.
inline platform::Picture ShownPicture() { return platform::ScanOut(platform::CurrentMachine()); }

}  // namespace kurvo::testing
