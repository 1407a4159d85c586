// The PC's character set (code page 437) and Unicode, for frontends that
// show the screen as text or take typed characters from the desktop.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace host {

// The character a code shows on the PC screen. Codes 00h and FFh, blank on
// the screen, are a plain space here.
char32_t Cp437ToUnicode(uint8_t code);
// The code that shows a typed character, if the character set has one;
// control characters have none.
std::optional<uint8_t> UnicodeToCp437(char32_t character);

void AppendUtf8(char32_t character, std::string* out);

}  // namespace host
