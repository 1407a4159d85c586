/*
 * Gives tests a directory of their own and small helpers to write, read and measure files. The
 * directory lives as long as its TempDir, so files must be checked before that goes out of scope.
 */
#include "host/testing/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace host_testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kurvo-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's, so it needs a writable, terminated buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) != nullptr) path_ = name.data();
}

TempDir::~TempDir() {
  // The path is empty when no directory could be made; then there is nothing to remove.
  if (path_.empty()) return;
  // With an error code remove_all reports a failed removal there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

void WriteFile(const std::string& path, const std::string& content) {
  // Opening this way empties a file that already exists.
  std::ofstream file(path, std::ios::binary);
  file << content;
}

bool ReadPngSize(const std::string& path, int* width, int* height) {
  std::string bytes = ReadFile(path);
  // The 24 bytes are the 8 of the signature, 4 of chunk length, 4 of "IHDR" and 4 each for width
  // and height. An unreadable file reads as empty and fails here too.
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
      bytes.compare(12, 4, "IHDR") != 0) {
    return false;
  }
  // Big-endian: 00 00 02 80 is 640. The casts keep bytes from 0x80 up from being sign-extended.
  auto word = [&](std::size_t at) {
    return (static_cast<uint8_t>(bytes[at]) << 24) | (static_cast<uint8_t>(bytes[at + 1]) << 16) |
           (static_cast<uint8_t>(bytes[at + 2]) << 8) | static_cast<uint8_t>(bytes[at + 3]);
  };
  *width = static_cast<int>(word(16));
  *height = static_cast<int>(word(20));
  return true;
}

}  // namespace host_testing
