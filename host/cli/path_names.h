// File-name tests the command line, the key script and the printer share.
#pragma once

#include <string_view>

namespace host {

// True for a name ending in `lowerEnding` (given in lower case), in any case.
bool HasSuffixIgnoringCase(std::string_view path, std::string_view lowerEnding);

// True for a name ending in ".png", in any case.
bool HasPngSuffix(std::string_view path);

}  // namespace host
