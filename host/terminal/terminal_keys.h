// Keys from a terminal in raw mode, as BIOS key words. Terminals send
// cursor and function keys as escape sequences (xterm, VT220, rxvt and the
// Linux console forms) and Alt as an Esc before the key, so an Esc on its
// own is only known to be the Esc key when nothing follows it for a moment:
// the frontend calls Timeout() then.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class TerminalKeyDecoder {
 public:
  // Appends the keys that the bytes complete to *keys.
  void Feed(std::string_view bytes, std::vector<uint16_t>* keys);
  // Bytes wait that may still become a longer key.
  bool pending() const { return !pending_.empty(); }
  // Nothing more came: the waiting bytes are the keys they are alone
  // (a lone Esc, Alt-O for Esc O, ...).
  void Timeout(std::vector<uint16_t>* keys);

  // How long to wait for the rest of a sequence.
  static constexpr int kEscapeTimeoutMilliseconds = 50;

 private:
  void Decode(bool atEnd, std::vector<uint16_t>* keys);

  std::string pending_;
};

}  // namespace host
