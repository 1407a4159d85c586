// Sixel images read back for the tests, by a reader of the tests' own
// (not the library that writes them): colour registers in RGB percent,
// sixel bytes, repeats, carriage returns and new lines.
#pragma once

#include <string>
#include <string_view>

#include "tests/image_files.h"

namespace kurvo_tests {

// The first sixel image (ESC P ... q ... ESC \) in bytes from `from` on.
// Dots no sixel sets are black. *end is where the image's ST ends.
bool ReadSixel(std::string_view bytes, std::size_t from, RgbImage* image, std::size_t* end,
               std::string* error);

}  // namespace kurvo_tests
