// File-name tests the command line and the printer share.
#pragma once

#include <string_view>

namespace host {

// True for a name ending in ".png", in any case.
bool HasPngSuffix(std::string_view path);

}  // namespace host
