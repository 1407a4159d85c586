// The arrays of C strings that execve and posix_spawn take.
#pragma once

#include <string>
#include <vector>

namespace kurvo_tests {

// Each string's characters, then a null pointer; the strings must outlive
// the array and stay unchanged.
inline std::vector<char*> NullTerminated(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace kurvo_tests
