#include "shell/colour_commands.h"

#include <string>
#include <string_view>

#include "display/adapter_detection.h"
#include "display/draw.h"
#include "display/video_modes.h"
#include "graph/axes.h"
#include "platform/ports.h"
#include "platform/text_console.h"
#include "platform/video_ports.h"

namespace kurvo {

namespace {

constexpr std::string_view kColourPrompt = "Select: F)oreground  B)ackground  E)sc";

uint8_t UpperCase(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c; }

uint8_t NextGraphicsMode(uint8_t mode) {
  switch (mode) {
    case 6:
      return 16;
    case 16:
      return 18;
    case 18:
      return 6;
    default:
      return mode;
  }
}

}  // namespace

void SelectColours() {
  if (geometry.mode == 7) return;
  const std::string prompt = std::string(kColourPrompt) + std::string(80, ' ');
  uint8_t key;
  do {
    SetTextCursor(1, 1);
    DrawText(prompt);
    key = UpperCase(platform::ReadKey());
    if (key == 'F') colours.foreground = colours.foreground >= 15 ? 0 : colours.foreground + 1;
    if (key == 'B') colours.background = colours.background >= 7 ? 0 : colours.background + 1;
    UpdateColourAttributes();
    // Mode 6 has one colour, held by the colour-select register.
    if (geometry.mode == 6) platform::Out(platform::kCgaColourSelect, colours.foreground);
  } while (key == 'F' || key == 'B');
}

void CycleGraphicsMode() {
  if (adapterCode != kAdapterEga && adapterCode != kAdapterVga) return;
  uint8_t m = geometry.mode;
  // A mode the BIOS refuses moves on to the next one of the cycle. The cycle
  // has three modes, so three refusals in a row mean that none of them
  // takes; then the mode that is in force stays, and the clear below
  // re-enters it, as Alt-C would.
  for (int attempt = 0; attempt < 3; ++attempt) {
    m = NextGraphicsMode(m);
    EnterGraphicsMode(m);
    if (geometry.mode == m) break;
  }
  ClearPlot();
}

}  // namespace kurvo
