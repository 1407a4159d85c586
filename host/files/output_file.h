// Files that kurvo writes whole (screenshots, state dumps, printed pages):
// they appear complete or not at all, so a write that fails part-way (a
// full disk) never leaves a cut-off file, nor spoils one written before.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace host {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // a file never committed leaves nothing behind
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Starts the file. A regular file (new, or one that stands there already,
  // also through a symbolic link) is gathered in memory and written at the
  // commit under a temporary name in the same folder; a device or a pipe
  // (/dev/stdout) is written as it stands, as it cannot be replaced; "-" is
  // standard output. False with the reason in *error (a folder that is
  // missing or cannot be written to is refused here already).
  bool Open(const std::string& path, std::string* error);

  // Where the bytes go; valid between a successful Open and Commit.
  std::FILE* stream() const { return file_; }

  // Puts the bytes in place of whatever stood at the path. A file that
  // already holds exactly these bytes is left as it is, with a new
  // modification time: replacing it would only cost the file system the
  // work of a new file and of freeing the old one. False with the reason in
  // *error: then the path is as before.
  bool Commit(std::string* error);

 private:
  // Takes fd (or its errno when negative) as the stream file_ writes to.
  bool OpenStream(int fd, std::string* error);
  bool CommitInMemory(std::string* error);
  void Discard();

  std::FILE* file_ = nullptr;
  std::string path_;       // where the file ends up
  bool inMemory_ = false;  // file_ writes to memory_ (open_memstream)
  char* memory_ = nullptr;
  std::size_t memorySize_ = 0;
};

}  // namespace host
