/*
 * Compares the end of a name with a lower-case ending byte by byte, lowering only the name's side.
 */
#include "host/cli/path_names.h"

#include <cctype>

namespace host {

bool HasSuffixIgnoringCase(std::string_view path, std::string_view lowerEnding) {
  // Without this the subtraction below would wrap around.
  if (path.size() < lowerEnding.size()) return false;
  std::string_view suffix = path.substr(path.size() - lowerEnding.size());
  for (std::size_t i = 0; i < lowerEnding.size(); ++i) {
    // The cast matters: tolower is undefined for negative char values.
    if (std::tolower(static_cast<unsigned char>(suffix[i])) != lowerEnding[i]) return false;
  }
  return true;
}

bool HasPngSuffix(std::string_view path) { return HasSuffixIgnoringCase(path, ".png"); }

}  // namespace host
