// The Key event and the BIOS key read that every key wait outside the
// console services goes through. They sit beside the screen, in the lowest
// of the program's folders, so that the editor, the graph, the printer dump
// and the shell all read keys from below.
#pragma once

#include <cstdint>

namespace kurvo {

struct KeyEvent {
  uint8_t character = 0;
  uint8_t scanCode = 0;
};

// The last key read, program-wide.
extern KeyEvent keyEvent;

// INT 16h AH=00h: waits for a key and takes it, into the caller's two
// variables (not keyEvent, unless the caller passes its fields). Ctrl-C
// (character 3) and Ctrl-Break (0000h) end the program at once with exit
// code 0, without the closing screen.
void ReadBiosKey(uint8_t& character, uint8_t& scanCode);

// Program start: character and scan code 0.
void ResetKeyEvent();

}  // namespace kurvo
