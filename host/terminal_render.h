// The virtual PC's screen drawn with characters for a terminal: text modes
// as their characters in the sixteen colours, graphics modes as braille
// cells (2x4 dots each) in the colours of the dots, fitted to the terminal
// with the display's 4:3 shape.
#pragma once

#include <string>
#include <vector>

#include "platform/scanout.h"

namespace host {

// One string per terminal row, each starting from the first column and
// filling the whole width, with its own colour settings (ANSI SGR) from a
// reset on; positioning is left to the caller.
std::vector<std::string> RenderTerminalRows(const platform::Picture& picture, int columns,
                                            int rows);

// The part of the terminal a graphics picture takes: width and height in
// character cells.
struct BrailleBox {
  int columns = 0;
  int rows = 0;
};
BrailleBox FitBrailleBox(int columns, int rows);

}  // namespace host
