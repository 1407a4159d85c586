// What kurvo asks a terminal before it draws: whether it draws images in
// kitty's graphics protocol (its query: a one-pixel image to be checked and
// not kept, answered OK by the terminals that speak it), whether it draws
// sixel images (the primary device attributes, DA1, list 4 among them) and,
// when the terminal size has no pixels, how large a cell is (xterm's
// CSI 16 t). Every terminal answers DA1, and last, as it answers in order.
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
  bool kitty = false;       // kitty's graphics query was answered OK
  int cellWidth = 0;        // pixels, 0 when not told
  int cellHeight = 0;
};

// Reads the answers in bytes as they came from the terminal.
TerminalAnswers ReadTerminalAnswers(std::string_view bytes);

// The questions: the graphics the terminal draws (askGraphics), the size of
// its cells (askCellSize), and DA1 always.
std::string TerminalQuestions(bool askGraphics, bool askCellSize);

// Writes the questions to outFd and reads inFd until the DA1 answer is in
// (it comes last) or timeoutMilliseconds have passed. Every byte read goes
// to *input.
TerminalAnswers AskTerminal(int inFd, int outFd, bool askGraphics, bool askCellSize,
                            int timeoutMilliseconds, std::string* input);

// The graphics a terminal gets: the one asked for on the command line;
// else blocks on the Linux console (TERM=linux), whose fonts have no
// braille; else sixel when the terminal said it draws it (its images are
// sent again in part on every terminal that draws them); else kitty's when
// it answered kitty's query; else braille.
TerminalGraphics ChooseTerminalGraphics(std::optional<TerminalGraphics> asked,
                                        std::string_view term, const TerminalAnswers& answers);

// Whether the questions are worth asking: the answer on the graphics is
// wanted, or the cell size for images when the terminal's size has no
// pixels.
bool TerminalWantsAsking(std::optional<TerminalGraphics> asked, std::string_view term,
                         bool pixelSizeKnown);

}  // namespace host
