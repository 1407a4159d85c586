// The command loop's pass: status line, function line, the wait for an
// extended key and the dispatch of its command.
#pragma once

#include <cstdint>

namespace kurvo {

// The character code of each key that CommandPass reads.
extern uint8_t commandCharacter;

void DrawStatusLine();
void CommandPass();

void ResetCommandLoopState();

}  // namespace kurvo
