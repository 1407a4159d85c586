#include "host/cli/printable_text.h"

#include <cstdint>

namespace host {
namespace {

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The length of the UTF-8 character at text[i] that may be shown as it is,
// or 0 when the byte there must be escaped. Overlong forms, surrogates and
// code points past U+10FFFF count as not UTF-8.
std::size_t ShowableCharacterLength(std::string_view text, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<uint8_t>(text[i + k]); };
  const uint8_t lead = at(0);
  if (lead >= 0x20 && lead < 0x7F) return 1;
  std::size_t length = 0;
  uint8_t low = 0x80;  // the range of the second byte
  uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    if (lead == 0xC2) low = 0xA0;  // C2 80 to C2 9F are the C1 controls
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - i < length) return 0;
  if (at(1) < low || at(1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (!IsContinuation(at(k))) return 0;
  }
  return length;
}

// Moves a cut back to the start of the UTF-8 character it falls in.
std::size_t CharacterStart(std::string_view text, std::size_t at) {
  while (at > 0 && at < text.size() && IsContinuation(static_cast<uint8_t>(text[at]))) --at;
  return at;
}

}  // namespace

std::string PrintableExcerpt(std::string_view text) {
  if (text.size() <= kMostQuotedBytes) return PrintableText(text);
  const std::size_t half = kMostQuotedBytes / 2;
  const std::size_t headEnd = CharacterStart(text, half);
  std::size_t tailStart = text.size() - half;
  while (tailStart < text.size() && IsContinuation(static_cast<uint8_t>(text[tailStart]))) {
    ++tailStart;
  }
  return PrintableText(text.substr(0, headEnd)) + "..." + PrintableText(text.substr(tailStart));
}

std::string PrintableText(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t length = ShowableCharacterLength(text, i);
    if (length > 0) {
      shown.append(text.substr(i, length));
      i += length;
      continue;
    }
    const auto byte = static_cast<uint8_t>(text[i]);
    shown += "\\x";
    shown += kHex[byte >> 4];
    shown += kHex[byte & 0x0F];
    ++i;
  }
  return shown;
}

}  // namespace host
