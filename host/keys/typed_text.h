// Text typed on the desktop's keyboard layout, as the BIOS key words a US
// keyboard would give for it: the window's text input and the web page's
// typed characters both come through here.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

// The BIOS key words of typed text (UTF-8). Characters that the PC's
// character set lacks are left out.
std::vector<uint16_t> TypedTextKeyWords(const char* utf8);

}  // namespace host
