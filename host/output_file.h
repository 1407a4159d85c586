// Files that kurvo writes whole (screenshots, state dumps, printed pages):
// they appear complete or not at all, so a write that fails part-way (a
// full disk) never leaves a cut-off file, nor spoils one written before.
#pragma once

#include <cstdio>
#include <string>

namespace host {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // a file never committed is removed again
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Starts the file. A regular file (new, or one that stands there already,
  // also through a symbolic link) is written under a temporary name in the
  // same folder; a device or a pipe (/dev/stdout) is written as it stands,
  // as it cannot be replaced; "-" is standard output. False with the reason
  // in *error.
  bool Open(const std::string& path, std::string* error);

  // Where the bytes go; valid between a successful Open and Commit.
  std::FILE* stream() const { return file_; }

  // Flushes and closes the file and puts it in place of whatever stood at
  // the path. False with the reason in *error: then the path is as before.
  bool Commit(std::string* error);

 private:
  void Discard();

  std::FILE* file_ = nullptr;
  std::string path_;           // where the file ends up
  std::string temporaryPath_;  // empty: written in place
};

}  // namespace host
