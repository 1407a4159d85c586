// The Alt-L and Alt-M commands.
#pragma once

namespace kurvo {

// Alt-L: nothing in mode 7. Otherwise shows the colour prompt on row 1 and
// reads keys through the console's read-key: F steps colours.foreground
// (0 to 15, then 0), B colours.background (0 to 7, then 0), either case;
// after every key UpdateColourAttributes runs and, in mode 6, the
// colour-select register takes the foreground. Any other key ends it.
void SelectColours();

// Alt-M, only on an EGA or VGA (adapterCode): the next mode of the cycle
// 6, 16, 18 that the BIOS takes (a mode outside the cycle stays), at most
// one turn of it, then ClearPlot. Changes geometry and graphicsActive, and
// what ClearPlot changes (the screen, the Function text, textPosition).
void CycleGraphicsMode();

}  // namespace kurvo
