/*
 * Keeps the table of standard video modes and finds a row in it by mode number. The rows are
 * constant and live as long as the program, so callers may keep the pointer and never free it.
 * Numbers without a row, such as 8 to 12, give null.
 */
#include "platform/bios_modes.h"

#include <array>

namespace platform {

namespace {

// Values stand in the field order of ModeInfo. Text modes have no pixel size. Their page size is
// rounded up: 80 x 25 cells of two bytes take 4000 bytes, and the page is 1000h, 4096.
constexpr std::array<ModeInfo, 15> kModes = {{
    {0, ModeLayout::kText, 40, 25, 0x0800, 0, 0, 0x2C, 0x30, 0xB800},
    {1, ModeLayout::kText, 40, 25, 0x0800, 0, 0, 0x28, 0x30, 0xB800},
    {2, ModeLayout::kText, 80, 25, 0x1000, 0, 0, 0x2D, 0x30, 0xB800},
    {3, ModeLayout::kText, 80, 25, 0x1000, 0, 0, 0x29, 0x30, 0xB800},
    {4, ModeLayout::kCga, 40, 25, 0x4000, 320, 200, 0x2A, 0x30, 0xB800},
    {5, ModeLayout::kCga, 40, 25, 0x4000, 320, 200, 0x2E, 0x30, 0xB800},
    {6, ModeLayout::kCga, 80, 25, 0x4000, 640, 200, 0x1E, 0x3F, 0xB800},
    {7, ModeLayout::kText, 80, 25, 0x1000, 0, 0, 0x29, 0x30, 0xB000},
    {13, ModeLayout::kPlanar, 40, 25, 0x2000, 320, 200, 0x29, 0x30, 0xA000},
    {14, ModeLayout::kPlanar, 80, 25, 0x4000, 640, 200, 0x29, 0x30, 0xA000},
    {15, ModeLayout::kPlanar, 80, 25, 0x8000, 640, 350, 0x29, 0x30, 0xA000},
    {16, ModeLayout::kPlanar, 80, 25, 0x8000, 640, 350, 0x29, 0x30, 0xA000},
    {17, ModeLayout::kPlanar, 80, 30, 0xA000, 640, 480, 0x29, 0x30, 0xA000},
    {18, ModeLayout::kPlanar, 80, 30, 0xA000, 640, 480, 0x29, 0x30, 0xA000},
    {19, ModeLayout::kLinear256, 40, 25, 0xFA00, 320, 200, 0x29, 0x30, 0xA000},
}};

}  // namespace

const ModeInfo* FindModeInfo(int mode) {
  for (const ModeInfo& info : kModes) {
    if (info.mode == mode) return &info;
  }
  return nullptr;
}

}  // namespace platform
