// Keys from a terminal in raw mode, as BIOS key words. Terminals send
// cursor and function keys as escape sequences (xterm, VT220, rxvt and the
// Linux console forms) and Alt as an Esc before the key, so an Esc on its
// own is only known to be the Esc key when nothing follows it for a moment:
// the frontend calls Timeout() then. The terminal's answers to kurvo's
// questions (control sequences, and the graphics answer of kitty's kin, an
// application program command ESC _ G ... ESC \) come in among the keys and
// give none.
//
// A sequence is held back at most kLongestSequence bytes, as xterm gives up
// on one after a few hundred: one that runs longer is dropped, and so is the
// rest of it as it comes, so that an endless one costs neither memory nor
// time. Each byte is looked at a bounded number of times, however the reads
// cut the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class TerminalKeyDecoder {
 public:
  // Appends the keys that the bytes complete to *keys.
  void Feed(std::string_view bytes, std::vector<uint16_t>* keys);
  // Bytes wait that may still become a longer key, or the rest of a
  // sequence too long to keep is being dropped.
  bool pending() const { return !pending_.empty() || dropping_ != Awaits::kNothing; }
  // How many bytes wait: never more than kLongestSequence.
  std::size_t pendingBytes() const { return pending_.size(); }
  // Nothing more came: the waiting bytes are the keys they are alone
  // (a lone Esc, Alt-O for Esc O, ...).
  void Timeout(std::vector<uint16_t>* keys);

  // How long to wait for the rest of a sequence.
  static constexpr int kEscapeTimeoutMilliseconds = 50;
  // The longest sequence kept.
  static constexpr std::size_t kLongestSequence = 256;

  // What the unfinished sequence at the front ends with.
  enum class Awaits {
    kNothing,    // a short one, read again in whole
    kFinalByte,  // a control sequence: parameter bytes until a final byte
    kStringEnd,  // a string: any bytes until ESC \ (ST)
  };

 private:
  void Decode(bool atEnd, std::vector<uint16_t>* keys);
  // Drops the bytes from `at` on that continue the sequence being dropped;
  // returns where its end left off.
  std::size_t DropRest(std::size_t at, bool atEnd);

  std::string pending_;
  // The front of pending_ is a sequence of that kind, seen to continue up to
  // scanned_: only bytes after it need a look.
  Awaits waiting_ = Awaits::kNothing;
  std::size_t scanned_ = 0;
  // The rest of a sequence longer than kLongestSequence is dropped.
  Awaits dropping_ = Awaits::kNothing;
};

}  // namespace host
