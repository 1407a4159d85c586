// What a virtual PC is fitted with.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class CardKind { kMda, kCga, kHgc, kHgcPlus, kInColor, kEga, kMcga, kVga };

enum class DisplayKind {
  kMonochrome,        // MDA-type TTL monochrome
  kCgaColour,         // CGA colour display
  kEnhancedColour,    // EGA enhanced colour display
  kAnalogMonochrome,  // VGA/MCGA analogue monochrome
  kAnalogColour,      // VGA/MCGA analogue colour
};

struct CardConfig {
  CardKind kind = CardKind::kVga;
  DisplayKind display = DisplayKind::kAnalogColour;
  // EGA/VGA configuration-switch setting reported by INT 10h AH=12h BL=10h;
  // -1 means the usual setting for the display.
  int egaSwitches = -1;
  // Hercules model identification in bits 4 to 6 of port 3BAh (00h, 10h,
  // 50h for HGC, HGC+ and InColor); -1 means the card's own.
  int herculesId = -1;
  // False for a card whose status-port retrace bits never change.
  bool retraceRuns = true;
};

struct MachineConfig {
  // At most one colour and one monochrome card; cards[0] is in use at start
  // (mode 7 for MDA, the Hercules cards and EGA/VGA on a monochrome display,
  // mode 3 otherwise). Empty: no display adapter at all.
  std::vector<CardConfig> cards;
};

// Parses a --machine list: "A" or "A+B" with the names vga, vga-mono, mcga,
// ega, ega-cd, ega-mono, cga, mda, hgc, hgc-plus, incolor and none. On
// failure returns false and names the bad part in *error.
bool ParseMachineList(std::string_view list, MachineConfig* config, std::string* error);

// The machine names, for help texts.
std::vector<std::string> MachineNames();

bool IsMonochromeCard(const CardConfig& card);

}  // namespace platform
