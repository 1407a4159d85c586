/*
 * Decodes UTF-8 one character at a time and turns ASCII into US key words, other characters into
 * code page 437 words with scan code 0.
 */
#include "host/keys/typed_text.h"

#include <optional>

#include "host/keys/cp437.h"
#include "platform/key_codes.h"

namespace host {

std::vector<uint16_t> TypedTextKeyWords(const char* utf8) {
  std::vector<uint16_t> words;
  const auto* at = reinterpret_cast<const unsigned char*>(utf8);
  while (*at != 0) {
    char32_t character = *at;
    int more = 0;
    if (character >= 0xF0) {
      character &= 0x07, more = 3;
    } else if (character >= 0xE0) {
      character &= 0x0F, more = 2;
    } else if (character >= 0xC0) {
      character &= 0x1F, more = 1;
    } else if (character >= 0x80) {
      ++at;  // a stray continuation byte
      continue;
    }
    ++at;
    // For é, C3h leaves 3, and A9h makes it (3 << 6) | 29h = E9h. The closing zero is no
    // continuation byte, so this stops there.
    for (; more > 0 && (*at & 0xC0) == 0x80; --more, ++at)
      character = (character << 6) | (*at & 0x3F);
    if (more > 0) continue;  // cut short
    if (character < 0x80) {
      const uint16_t word = platform::TypedKeyWord(static_cast<char>(character));
      if (word != 0 && character >= 0x20) words.push_back(word);
      continue;
    }
    std::optional<uint8_t> code = UnicodeToCp437(character);
    if (code) words.push_back(platform::KeyWord(0, *code));
  }
  return words;
}

}  // namespace host
