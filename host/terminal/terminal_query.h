// What kurvo asks a terminal before it draws: whether it draws sixel
// images (the primary device attributes, DA1, list 4 among them) and, when
// the terminal size has no pixels, how large a cell is (xterm's CSI 16 t).
// The answers come among the keys; every other byte read while waiting is
// kept for the key decoder, which drops the answers' sequences itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/cli/terminal_graphics.h"

namespace host {

struct TerminalAnswers {
  bool attributes = false;  // the DA1 answer came
  bool sixel = false;       // ... and lists sixel graphics (4)
  int cellWidth = 0;        // pixels, 0 when not told
  int cellHeight = 0;
};

// Reads the answers in bytes as they came from the terminal.
TerminalAnswers ReadTerminalAnswers(std::string_view bytes);

// Writes the questions to outFd and reads inFd until the DA1 answer is in
// (it comes last) or timeoutMilliseconds have passed. Every byte read goes
// to *input.
TerminalAnswers AskTerminal(int inFd, int outFd, bool askCellSize, int timeoutMilliseconds,
                            std::string* input);

// The graphics a terminal gets: the one asked for on the command line;
// else blocks on the Linux console (TERM=linux), whose fonts have no
// braille; else sixel when the terminal said it draws it; else braille.
TerminalGraphics ChooseTerminalGraphics(std::optional<TerminalGraphics> asked,
                                        std::string_view term, const TerminalAnswers& answers);

// Whether the questions are worth asking: the answer on sixel is wanted,
// or the cell size for sixel images when the terminal's size has no pixels.
bool TerminalWantsAsking(std::optional<TerminalGraphics> asked, std::string_view term,
                         bool pixelSizeKnown);

}  // namespace host
