/*
 * Keeps one temporary folder per process, whose path sits in a string that the first entry creates
 * and that entering, emptying and removal at exit share. EmptyPrivateFolder and RemoveFolder
 * dereference that string without a check, so EnterPrivateFolder must be called first.
 */
#include "fuzz/fuzz_folder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fuzz {
namespace {

std::string* folder = nullptr;

void RemoveFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(*folder, ignored);
}

}  // namespace

const std::string& EnterPrivateFolder() {
  if (folder == nullptr) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kurvo-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("fuzz: cannot make a private folder");
      std::abort();
    }
    folder = new std::string(pattern);
    std::atexit(RemoveFolder);
  }
  // Repeated at every call, so relative names still land in the folder if something changed the
  // current folder in between.
  if (::chdir(folder->c_str()) != 0) {
    std::perror("fuzz: cannot enter the private folder");
    std::abort();
  }
  return *folder;
}

void EmptyPrivateFolder() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(*folder, ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

bool IsPlainName(std::string_view name) {
  // The explicit length 2 keeps the NUL in the searched set; a bare literal would end at it.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

bool ReadWholeFile(const std::string& path, std::string* content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  content->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace fuzz
