#include "host/terminal/terminal_keys.h"

#include <algorithm>
#include <optional>

#include "host/keys/bios_keys.h"
#include "host/keys/cp437.h"
#include "platform/key_codes.h"

namespace host {
namespace {

constexpr char kEsc = 0x1B;
constexpr std::size_t kLongest = TerminalKeyDecoder::kLongestSequence;
using Awaits = TerminalKeyDecoder::Awaits;

// The outcome of looking at the front of the waiting bytes.
struct Step {
  bool needMore = false;             // the bytes so far could still grow into a key
  Awaits awaits = Awaits::kNothing;  // ... by bytes of that kind
  std::size_t used = 0;              // bytes taken
  std::optional<uint16_t> key;
  // The bytes taken began a sequence longer than kLongestSequence: the
  // rest of it goes too.
  Awaits dropRest = Awaits::kNothing;
};

Step Take(std::size_t used, std::optional<uint16_t> key) {
  Step step;
  step.used = used;
  step.key = key;
  return step;
}

Step NeedMore(Awaits awaits = Awaits::kNothing) {
  Step step;
  step.needMore = true;
  step.awaits = awaits;
  return step;
}

// The terminal's keypad sends digits or cursor keys, Num Lock applied.
std::optional<uint16_t> WordOf(PcKey key, KeyModifiers modifiers = {}) {
  return BiosWordOf(key, modifiers, false);
}

std::optional<uint16_t> AltWordOf(char key) { return WordOf(MainBlockKey(key), {.alt = true}); }

std::optional<uint16_t> CtrlWordOf(char key) { return WordOf(MainBlockKey(key), {.ctrl = true}); }

// The first kLongestSequence bytes of a sequence that has not ended there.
Step DropLong(Awaits rest) {
  Step step = Take(kLongest, std::nullopt);
  step.dropRest = rest;
  return step;
}

bool ParameterByte(char c) { return c >= 0x20 && c <= 0x3F; }

// Where a sequence of that kind ends (the index of the byte that ends or
// breaks it) in in[from, to), or to when it goes on.
std::size_t SequenceEnd(std::string_view in, std::size_t from, std::size_t to, Awaits kind) {
  for (std::size_t at = from; at < to; ++at) {
    if (kind == Awaits::kFinalByte ? !ParameterByte(in[at]) : in[at] == kEsc) return at;
  }
  return to;
}

std::optional<uint16_t> ControlByteKey(uint8_t byte) {
  switch (byte) {
    case 0x00:
      return CtrlWordOf('2');
    case 0x08:
    case 0x7F:
      return WordOf({PcKey::kBackspace});
    case 0x09:
      return WordOf({PcKey::kTab});
    case 0x0D:
      return WordOf({PcKey::kEnter});
    case 0x1C:
      return CtrlWordOf('\\');
    case 0x1D:
      return CtrlWordOf(']');
    case 0x1E:
      return CtrlWordOf('6');
    case 0x1F:
      return CtrlWordOf('-');
    default:
      break;
  }
  if (byte >= 0x01 && byte <= 0x1A) return CtrlWordOf(static_cast<char>('a' + byte - 1));
  return std::nullopt;
}

// xterm's modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl).
KeyModifiers ModifiersOf(int parameter) {
  KeyModifiers modifiers;
  if (parameter < 2) return modifiers;
  const int bits = parameter - 1;
  modifiers.shift = (bits & 1) != 0;
  modifiers.alt = (bits & 2) != 0;
  modifiers.ctrl = (bits & 4) != 0;
  return modifiers;
}

// The key that a complete control sequence names by its final byte and
// first parameter.
PcKey SequencePcKey(char final, int first) {
  switch (final) {
    case 'A':
      return {PcKey::kUp};
    case 'B':
      return {PcKey::kDown};
    case 'C':
      return {PcKey::kRight};
    case 'D':
      return {PcKey::kLeft};
    case 'H':
      return {PcKey::kHome};
    case 'F':
      return {PcKey::kEnd};
    case 'P':
      return {PcKey::kF1};
    case 'Q':
      return {PcKey::kF2};
    case 'R':
      return {PcKey::kF3};
    case 'S':
      return {PcKey::kF4};
    case 'M':
      return {PcKey::kEnter};  // keypad Enter in application mode
    case 'Z':
      return {PcKey::kTab};  // Shift-Tab
    case '~':
      break;
    default:
      return {};
  }
  switch (first) {
    case 1:
    case 7:
      return {PcKey::kHome};
    case 2:
      return {PcKey::kInsert};
    case 3:
      return {PcKey::kDelete};
    case 4:
    case 8:
      return {PcKey::kEnd};
    case 5:
      return {PcKey::kPageUp};
    case 6:
      return {PcKey::kPageDown};
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return FunctionKey(first - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return FunctionKey(first - 11);
    case 23:
    case 24:
      return FunctionKey(first - 12);
    default:
      return {};  // paste brackets, ...
  }
}

// The key of a complete control sequence with its final byte and numeric
// parameters.
std::optional<uint16_t> SequenceKey(char final, const std::vector<int>& parameters) {
  const int first = parameters.empty() ? 1 : parameters[0];
  KeyModifiers modifiers = ModifiersOf(parameters.size() > 1 ? parameters[1] : 1);
  // Keypad Enter and Shift-Tab come with the modifiers they are.
  if (final == 'M') modifiers = {};
  if (final == 'Z') modifiers = {.shift = true};
  return WordOf(SequencePcKey(final, first), modifiers);
}

// ESC [ or ESC O and what follows: parameter bytes, then one final byte.
Step ControlSequence(std::string_view in, bool atEnd) {
  std::vector<int> parameters;
  std::size_t at = 2;
  // The Linux console's F1-F5: ESC [ [ A .. E.
  if (in[1] == '[' && in.size() > 2 && in[2] == '[') {
    if (in.size() < 4) return atEnd ? Take(in.size(), std::nullopt) : NeedMore();
    if (in[3] >= 'A' && in[3] <= 'E') return Take(4, WordOf(FunctionKey(in[3] - 'A' + 1)));
    return Take(4, std::nullopt);
  }
  bool inNumber = false;
  while (at < in.size()) {
    if (at == kLongest) return DropLong(Awaits::kFinalByte);
    const char c = in[at];
    if (c >= '0' && c <= '9') {
      if (!inNumber) parameters.push_back(0);
      inNumber = true;
      if (parameters.back() < 10000) parameters.back() = parameters.back() * 10 + (c - '0');
    } else if (c == ';') {
      if (!inNumber) parameters.push_back(1);
      inNumber = false;
    } else if (c >= 0x20 && c <= 0x3F) {
      inNumber = false;  // private markers and intermediates carry no key
    } else if (c >= 0x40 && c <= 0x7E) {
      return Take(at + 1, SequenceKey(c, parameters));
    } else {
      // Not a sequence after all: drop what came so far and start anew.
      return Take(at, std::nullopt);
    }
    ++at;
  }
  return atEnd ? Take(in.size(), std::nullopt) : NeedMore(Awaits::kFinalByte);
}

// ESC _ G: the answer of a terminal of kitty's kind to a graphics command,
// up to ESC \. An ESC that starts something else ends it too.
Step GraphicsAnswer(std::string_view in, bool atEnd) {
  const std::size_t end = SequenceEnd(in, 3, std::min(in.size(), kLongest), Awaits::kStringEnd);
  if (end == kLongest) return DropLong(Awaits::kStringEnd);
  if (end == in.size()) return atEnd ? Take(in.size(), std::nullopt) : NeedMore(Awaits::kStringEnd);
  if (end + 1 == in.size()) return atEnd ? Take(in.size(), std::nullopt) : NeedMore();
  return Take(in[end + 1] == '\\' ? end + 2 : end, std::nullopt);
}

// Esc and what follows it.
Step Escape(std::string_view in, bool atEnd) {
  if (in.size() < 2) return atEnd ? Take(1, WordOf({PcKey::kEsc})) : NeedMore();
  const char next = in[1];
  if (next == kEsc) return Take(1, WordOf({PcKey::kEsc}));
  if (next == '[') {
    if (in.size() < 3 && atEnd) return Take(2, std::nullopt);  // Alt-[ gives nothing
    return ControlSequence(in, atEnd);
  }
  if (next == '_') {
    if (in.size() < 3) return atEnd ? Take(2, AltWordOf('_')) : NeedMore();
    if (in[2] == 'G') return GraphicsAnswer(in, atEnd);
    return Take(2, AltWordOf('_'));
  }
  if (next == 'O') {
    if (in.size() < 3) return atEnd ? Take(2, AltWordOf('o')) : NeedMore();
    const char third = in[2];
    if ((third >= '0' && third <= '9') || third == ';' || (third >= 0x40 && third <= 0x7E)) {
      return ControlSequence(in, atEnd);
    }
    return Take(2, AltWordOf('o'));
  }
  // Meta: Esc before a key is Alt with it; Alt-Shift-F is Alt-F.
  char key = next;
  if (key >= 'A' && key <= 'Z') key = static_cast<char>(key - 'A' + 'a');
  return Take(2, AltWordOf(key));
}

// A character of more than one byte: its code on the PC, if it has one.
Step Utf8(std::string_view in, bool atEnd) {
  const auto lead = static_cast<uint8_t>(in[0]);
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length == 1) return Take(1, std::nullopt);  // a stray continuation byte
  char32_t character = lead & (0x3F >> (length - 1));
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= in.size()) return atEnd ? Take(in.size(), std::nullopt) : NeedMore();
    const auto byte = static_cast<uint8_t>(in[i]);
    if ((byte & 0xC0) != 0x80) return Take(i, std::nullopt);
    character = (character << 6) | (byte & 0x3F);
  }
  std::optional<uint8_t> code = UnicodeToCp437(character);
  if (!code) return Take(length, std::nullopt);
  return Take(length, platform::KeyWord(0, *code));
}

Step Next(std::string_view in, bool atEnd) {
  const auto byte = static_cast<uint8_t>(in[0]);
  if (byte == kEsc) return Escape(in, atEnd);
  if (byte < 0x20 || byte == 0x7F) return Take(1, ControlByteKey(byte));
  if (byte < 0x80) return Take(1, WordOf(MainBlockKey(static_cast<char>(byte))));
  return Utf8(in, atEnd);
}

}  // namespace

std::size_t TerminalKeyDecoder::DropRest(std::size_t at, bool atEnd) {
  const std::string_view in(pending_);
  const std::size_t end = SequenceEnd(in, at, in.size(), dropping_);
  if (end == in.size()) {
    if (atEnd) dropping_ = Awaits::kNothing;
    return end;
  }
  if (dropping_ == Awaits::kFinalByte) {
    dropping_ = Awaits::kNothing;
    // A final byte ends the sequence; any other byte is the next key.
    return in[end] >= 0x40 && in[end] <= 0x7E ? end + 1 : end;
  }
  // ESC \ ends a string; an ESC before anything else starts a sequence.
  if (end + 1 == in.size() && !atEnd) return end;
  dropping_ = Awaits::kNothing;
  return end + 1 < in.size() && in[end + 1] == '\\' ? end + 2 : end;
}

void TerminalKeyDecoder::Decode(bool atEnd, std::vector<uint16_t>* keys) {
  std::size_t at = 0;
  while (at < pending_.size()) {
    if (dropping_ != Awaits::kNothing) {
      const std::size_t next = DropRest(at, atEnd);
      if (next == at && dropping_ != Awaits::kNothing) break;  // an ESC that may be ST's
      at = next;
      continue;
    }
    // The sequence at the front went on as far as the last read saw: only
    // the new bytes can end it (up to the longest kept).
    if (waiting_ != Awaits::kNothing && !atEnd) {
      const std::size_t limit = std::min(pending_.size(), kLongest);
      if (SequenceEnd(pending_, scanned_, limit, waiting_) == limit && limit < kLongest) {
        scanned_ = pending_.size();
        break;
      }
    }
    waiting_ = Awaits::kNothing;
    Step step = Next(std::string_view(pending_).substr(at), atEnd);
    if (step.needMore) {
      waiting_ = step.awaits;
      break;
    }
    if (step.key) keys->push_back(*step.key);
    at += step.used;
    dropping_ = step.dropRest;
  }
  pending_.erase(0, at);
  if (waiting_ != Awaits::kNothing) scanned_ = pending_.size();
  if (atEnd) dropping_ = Awaits::kNothing;
}

void TerminalKeyDecoder::Feed(std::string_view bytes, std::vector<uint16_t>* keys) {
  pending_.append(bytes);
  Decode(false, keys);
}

void TerminalKeyDecoder::Timeout(std::vector<uint16_t>* keys) { Decode(true, keys); }

}  // namespace host
