// A fresh directory for one test's files, removed with everything in it.
#pragma once

#include <string>

namespace host_testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The whole content of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

// The size a PNG file's header gives; false when it is no PNG.
bool ReadPngSize(const std::string& path, int* width, int* height);

}  // namespace host_testing
