/*
 * Compares a name's last four characters, lowered, with a fixed suffix.
 */
#include "host/path_names.h"

#include <cctype>

namespace host {

bool HasPngSuffix(std::string_view path) {
  // In a shorter name, size() - 4 would wrap round.
  if (path.size() < 4) return false;
  std::string_view suffix = path.substr(path.size() - 4);
  constexpr std::string_view kPng = ".png";
  for (int i = 0; i < 4; ++i) {
    if (std::tolower(static_cast<unsigned char>(suffix[i])) != kPng[i]) return false;
  }
  return true;
}

}  // namespace host
