// The command loop's pass: status line, function line, the wait for an
// extended key and the dispatch of its command.
#pragma once

#include <cstdint>

namespace kurvo {

// The character code of each key that CommandPass reads; only it reads it.
extern uint8_t commandCharacter;

// The 80-column status text on row 1. Moves textCursor.
void DrawStatusLine();

// One pass of the command loop: the status line, the function line on row
// textRows (label and text cut to 68 columns; columns 69 to 80 keep what
// they hold), then ReadBiosKey into commandCharacter and keyEvent.scanCode
// until an extended key (character 0) comes, every other key ignored;
// textPosition := 1, and RunCommand with the scan code. Leaves
// keyEvent.character alone unless the command reads a key into it.
void CommandPass();

// Program start: commandCharacter 0.
void ResetCommandLoopState();

}  // namespace kurvo
