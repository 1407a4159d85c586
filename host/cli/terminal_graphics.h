// How a terminal shows the dots of a graphics screen: sixel images or
// kitty's graphics protocol where the terminal draws them, braille cells
// (2x4 dots) elsewhere, half blocks (1x2 dots) on the Linux console, whose
// fonts have no braille.
#pragma once

namespace host {

enum class TerminalGraphics { kBraille, kBlocks, kSixel, kKitty };

}  // namespace host
