// Keys that reached tikrfix while the terminal was in raw mode for the
// answer key, but were typed for the prompts after it: the terminal neither
// echoed nor edited them, so tikrfix does for them what the terminal's own
// line editing would have done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tikrfix {

// The number of bytes of the first key in `keys`: an escape sequence (Esc [
// ... final byte, Esc O x, or Esc and one more byte), a UTF-8 character, or
// one byte. 0 when `keys` is empty.
std::size_t KeyLength(std::string_view keys);

// The terminal's line editing keys and whether it echoes, from its settings.
// A key of 0 is switched off.
struct LineEditing {
  uint8_t erase = 0x7F;      // Backspace; ^H erases too
  uint8_t kill = 0x15;       // ^U: the whole line
  uint8_t endOfFile = 0x04;  // ^D, at the start of a line
  uint8_t interrupt = 0x03;  // ^C
  uint8_t quit = 0x1C;       // Ctrl-Backslash
  uint8_t suspend = 0x1A;    // ^Z
  bool signals = true;       // the three keys above are signals
  bool echo = true;
};

enum class LineKey {
  kTaken,       // added to the line, or an edit of it
  kEnded,       // Enter (CR or LF): the line is complete
  kEndOfInput,  // the end-of-file key on an empty line
  kInterrupt,
  kQuit,
  kSuspend,
};

// Applies one key to the line being typed and appends what the terminal
// would show for it to *echo (nothing when it does not echo). Control keys
// that edit nothing are kept in the line and shown as ^X.
LineKey TakeLineKey(uint8_t key, const LineEditing& editing, std::string* line, std::string* echo);

}  // namespace tikrfix
