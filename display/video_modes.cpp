/*
 * Moves the display between text and graphics and derives the screen geometry from whatever mode
 * the BIOS then reports. Entry saves the BIOS text state, programs the adapter and reads the
 * geometry back; leaving restores that state. graphicsActive links the two: while it is true the
 * saved state is still owed to the text screen, so a second entry must not save again. In mode 7
 * the flag alone tells Hercules graphics from text, so it has to be right before ReadGeometry
 * runs.
 */
#include "display/video_modes.h"

#include <array>

#include "display/adapter_detection.h"
#include "platform/bios.h"
#include "platform/bios_data.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/text_console.h"
#include "platform/video_ports.h"

namespace kurvo {

ScreenGeometry geometry;
ColourSettings colours;
bool graphicsActive = false;

namespace {

using platform::kBiosDataSegment;
using platform::kCgaColourSelect;
using platform::kCgaModeControl;
using platform::kGraphicsData;
using platform::kGraphicsIndex;
using platform::kHerculesConfig;
using platform::kMonoCrtcData;
using platform::kMonoCrtcIndex;
using platform::kMonoModeControl;
namespace bda = platform::bda;

// The BIOS video data that a graphics mode set overwrites and the text
// screens need back: 0040:0049 (mode) through 0040:0066 (palette).
constexpr uint16_t kVideoDataStart = bda::kVideoMode;
constexpr int kVideoDataBytes = bda::kPalette - bda::kVideoMode + 1;
static_assert(kVideoDataBytes == 30);

struct SavedTextState {
  uint16_t equipment = 0;
  std::array<uint8_t, kVideoDataBytes> videoData{};
};
SavedTextState savedTextState;

// 6845 register values 0 to 15: Hercules 720x348 graphics, and the
// monochrome 80x25 text mode that the card powers up in.
constexpr std::array<uint8_t, 16> kHerculesGraphicsRegisters = {53, 45, 46, 7, 91, 2, 87, 87,
                                                                2,  3,  0,  0, 0,  0, 0,  0};
// Register 6 gives the rows and register 9 the last scan line of a row: 25 x (13 + 1) = 350 lines
// here, 87 x (3 + 1) = 348 in the graphics table.
constexpr std::array<uint8_t, 16> kMonochromeTextRegisters = {97, 80, 82, 15, 25, 6, 25, 25,
                                                              2,  13, 11, 12, 0,  0, 0,  0};

constexpr uint16_t kHerculesSegment = 0xB000;

bool InSegmentB000Set(uint8_t m) { return m == 7 || m == 86 || m == 87; }
bool InPlanarSet(uint8_t m) { return (m >= 13 && m <= 19) || m == 88 || m == 89; }
// Takes the request unnarrowed, so 262 is not mistaken for its low byte, 6.
bool InCgaSet(unsigned m) { return m >= 4 && m <= 6; }
bool InGraphicsSet(uint8_t m) { return InCgaSet(m) || InPlanarSet(m); }

// The index port selects the register that the next data write reaches, so the two writes must
// stay paired and in this order.
void WriteCrtcRegisters(const std::array<uint8_t, 16>& values) {
  for (std::size_t r = 0; r < values.size(); ++r) {
    platform::Out(kMonoCrtcIndex, static_cast<uint8_t>(r));
    platform::Out(kMonoCrtcData, values[r]);
  }
}

void FillHerculesMemory(uint16_t count) {
  for (uint32_t offset = 0; offset < count; ++offset) {
    platform::PokeByte(kHerculesSegment, static_cast<uint16_t>(offset), 0);
  }
}

void BiosSetMode(uint8_t m) {
  platform::Registers regs;
  regs.set_ah(0x00);
  regs.set_al(m);
  platform::VideoInterrupt(regs);
}

void BiosClearScreen(uint8_t fill, uint8_t bottomRow, uint8_t rightColumn) {
  platform::Registers regs;
  // Function 06h with a line count of 0 blanks the whole window instead of scrolling it.
  regs.ax = 0x0600;
  regs.set_bh(fill);
  regs.cx = 0;
  regs.set_dh(bottomRow);
  regs.set_dl(rightColumn);
  platform::VideoInterrupt(regs);
}

void SaveTextState() {
  savedTextState.equipment = platform::PeekWord(kBiosDataSegment, bda::kEquipment);
  for (int i = 0; i < kVideoDataBytes; ++i) {
    savedTextState.videoData[i] =
        platform::PeekByte(kBiosDataSegment, static_cast<uint16_t>(kVideoDataStart + i));
  }
}

void RestoreTextState() {
  platform::PokeWord(kBiosDataSegment, bda::kEquipment, savedTextState.equipment);
  for (int i = 0; i < kVideoDataBytes; ++i) {
    platform::PokeByte(kBiosDataSegment, static_cast<uint16_t>(kVideoDataStart + i),
                       savedTextState.videoData[i]);
  }
}

}  // namespace

uint8_t ReadGeometry() {
  platform::Registers regs;
  regs.set_ah(0x0F);
  platform::VideoInterrupt(regs);
  const uint8_t m = regs.al();

  if (m > 7) {
    geometry.textRows =
        static_cast<uint16_t>(platform::PeekByte(kBiosDataSegment, bda::kRowsMinusOne) + 1);
    geometry.textColumns = platform::PeekWord(kBiosDataSegment, bda::kColumns);
    geometry.charHeight = platform::PeekByte(kBiosDataSegment, bda::kCharacterHeight);
    geometry.pixelHeight = static_cast<uint16_t>(geometry.charHeight * geometry.textRows);
  } else {
    geometry.textRows = 25;
    geometry.textColumns = platform::PeekByte(kBiosDataSegment, bda::kColumns);
    geometry.pixelHeight = 200;
    if (m == 7) {
      geometry.charHeight = 14;
      geometry.pixelHeight = 350;
    } else {
      geometry.charHeight = 8;
    }
  }

  if (InSegmentB000Set(m)) {
    geometry.videoSegment = 0xB000;
  } else if (InPlanarSet(m)) {
    geometry.videoSegment = 0xA000;
  } else {
    geometry.videoSegment = 0xB800;
  }

  // The BIOS reports mode 7 in Hercules graphics too, so mode 7 alone cannot
  // tell whether graphics is on; only a plain MDA rules it out.
  if (m == 7) {
    graphicsActive = graphicsActive && adapterCode != kAdapterMda;
  } else {
    graphicsActive = InGraphicsSet(m);
  }

  // (640 - 72) / 2 + 72 = 356, the middle of the plot area.
  geometry.originX =
      static_cast<int16_t>((geometry.pixelWidth - geometry.leftMargin) / 2 + geometry.leftMargin);
  // Height 350 with 14-row characters gives (350 - 14) / 2 - 3 = 165.
  geometry.originY = static_cast<int16_t>((geometry.pixelHeight - geometry.charHeight) / 2 - 3);
  geometry.xTickSpacing = geometry.pixelWidth / 40;
  // Hercules pixels are narrower: nine of them cover the width of eight.
  if (m == 7) geometry.xTickSpacing = static_cast<uint16_t>(geometry.xTickSpacing * 9 / 8);
  geometry.yTickSpacing = geometry.charHeight <= 8 ? static_cast<uint16_t>(geometry.charHeight - 1)
                                                   : geometry.charHeight;

  geometry.mode = m;
  return m;
}

void EnterGraphicsMode(uint16_t requestedMode) {
  // Saving again from graphics would put graphics values over the text ones that LeaveGraphicsMode
  // needs.
  if (!graphicsActive) SaveTextState();
  // Stays false if no branch takes the request; ReadGeometry sets it again for a BIOS graphics
  // mode.
  graphicsActive = false;

  const uint8_t a = adapterCode;
  const bool herculesCapable = a == kAdapterEga || a == kAdapterVga || a == kAdapterHgc ||
                               a == kAdapterHgcPlus || a == kAdapterInColor;
  const bool planarCapable = a == kAdapterEga || a == kAdapterVga;
  const bool cgaCapable = a >= kAdapterCga && a <= kAdapterVga;  // CGA, EGA, MCGA and VGA

  if (herculesCapable && requestedMode == 7) {
    // Has to come before ReadGeometry, which in mode 7 only keeps graphicsActive and cannot turn
    // it on.
    EnterHerculesGraphics();
    ReadGeometry();
  } else if (planarCapable && requestedMode <= 0xFF &&
             InPlanarSet(static_cast<uint8_t>(requestedMode))) {
    BiosSetMode(static_cast<uint8_t>(requestedMode));
    // Read first: the clear below takes its bottom row and right column from the new geometry.
    ReadGeometry();
    BiosClearScreen(colours.background, static_cast<uint8_t>(geometry.textRows - 1),
                    static_cast<uint8_t>(geometry.textColumns - 1));
    platform::Out(kGraphicsIndex, platform::kGraphicsMode);
    platform::Out(kGraphicsData, kPlanarDrawingMode);
    // No data write follows, so later code can send a bit mask to the data port directly.
    platform::Out(kGraphicsIndex, platform::kGraphicsBitMask);
  } else if (cgaCapable && InCgaSet(requestedMode)) {
    BiosSetMode(static_cast<uint8_t>(requestedMode));
    ReadGeometry();
    // The foreground comes from the attribute's low half (1Eh gives 0Eh), so a new foreground
    // counts only after UpdateColourAttributes.
    platform::Out(kCgaColourSelect, colours.textAttribute & 0x0F);
    platform::Out(kCgaModeControl, 0x1A);  // graphics, 640 dots, video on
    BiosClearScreen(0, static_cast<uint8_t>(geometry.textRows - 1), 79);
  }
}

void EnterHerculesGraphics() {
  const uint8_t c = platform::PeekByte(kBiosDataSegment, bda::kModeControl);
  WriteCrtcRegisters(kHerculesGraphicsRegisters);
  // The card ignores the graphics bit until this register allows it, so this goes before the mode
  // control write.
  platform::Out(kHerculesConfig, 1);  // graphics allowed, second page off
  // Sets the graphics bit and clears the page bit: 29h becomes 2Bh.
  platform::Out(kMonoModeControl, static_cast<uint8_t>((c | 0x02) & 0x7F));
  graphicsActive = true;
  // Covers the whole picture: row 347 ends at 86 x 90 + 3 x 8192 + 89 = 32405.
  FillHerculesMemory(32767);
}

void LeaveGraphicsMode() {
  if (!graphicsActive) return;
  const uint8_t a = adapterCode;
  const bool clearsTextPage =
      a == kAdapterVga || a == kAdapterHgc || a == kAdapterHgcPlus || a == kAdapterInColor;
  if (clearsTextPage && geometry.mode == 7) {
    FillHerculesMemory(0x1001);  // the text page, B000:0000 through B000:1000
    RestoreHerculesText();
  }
  RestoreTextState();
  // From here a second call returns at the top and leaves the BIOS data alone.
  graphicsActive = false;
}

void RestoreHerculesText() {
  if (geometry.mode != 7) return;
  WriteCrtcRegisters(kMonochromeTextRegisters);
  platform::Out(kMonoModeControl, 0x28);  // text, video on, blink on, page 0
}

void UpdateColourAttributes() {
  if (geometry.mode == 7) {
    colours.textAttribute = 0x0F;
  } else {
    // Drops bit 3, which would land in the attribute's blink bit: 9 becomes 1, and with foreground
    // 15 the attribute is 1Fh.
    colours.background &= 7;
    colours.textAttribute = static_cast<uint8_t>(colours.foreground + 16 * colours.background);
  }
  platform::SetTextAttribute(colours.textAttribute);
}

// Touches the variables only; neither the adapter nor the BIOS data area is changed.
void ResetVideoModeState() {
  geometry = ScreenGeometry{};
  colours = ColourSettings{};
  graphicsActive = false;
  savedTextState = SavedTextState{};
}

}  // namespace kurvo
