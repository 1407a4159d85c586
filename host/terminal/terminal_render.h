// The virtual PC's screen drawn with characters for a terminal: text modes
// as their characters in the sixteen colours; graphics modes as their text
// where the dots are glyphs of the ROM font, and the rest as dots: braille
// cells (2x4 dots each) or half blocks (1x2, which console fonts have), in
// the colours of the picture, laid out as terminal_layout.h says.
#pragma once

#include <string>
#include <vector>

#include "host/cli/terminal_graphics.h"
#include "platform/scanout.h"

namespace host {

// One string per terminal row, each starting from the first column and
// filling the whole width, with its own colour settings (ANSI SGR) from a
// reset on; positioning is left to the caller. Graphics go out as braille
// or blocks; a sixel picture is the caller's (terminal_sixel.h), and
// kSixel draws braille here.
std::vector<std::string> RenderTerminalRows(const platform::IndexedPicture& picture, int columns,
                                            int rows,
                                            TerminalGraphics graphics = TerminalGraphics::kBraille);

// Whether the picture shows as characters only: a text mode, or a screen
// with nothing lit.
bool IsCharacterPicture(const platform::IndexedPicture& picture);

}  // namespace host
