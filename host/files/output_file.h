// Files that kurvo writes whole (screenshots, state dumps, recordings,
// printed pages): they appear complete or not at all, so a write that fails
// part-way (a full disk) never leaves a cut-off file, nor spoils one
// written before. The rules by the kind of name are in docs/host.md
// ("Output files"); in short, only what cp would write is written:
//
// - a new name: a temporary file in the same folder, renamed into place;
// - a regular file (also through symbolic links): replaced the same way
//   when the new file can have its owner, group, mode and extended
//   attributes, and it has no other name (hard link); otherwise written in
//   place, with the space reserved first and the old bytes put back when a
//   write fails;
// - a file the user may not write: refused (Permission denied), as cp
//   refuses it, even where the folder would let it be replaced;
// - one of the process's descriptors ("-", /dev/stdout, /dev/fd/N,
//   /proc/self/fd/N): written through it, where it stands;
// - a device, a pipe or a name in /proc: opened and written as it stands.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "host/files/output_target.h"

namespace host {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // a file never committed leaves nothing behind
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Starts the file: finds what the name stands for, refuses what cannot
  // be written (a missing folder, one that cannot take a new file, a file
  // without write permission, a descriptor the process does not have), and
  // opens a device or pipe. The bytes are gathered in memory until the
  // commit. False with the reason in *error.
  bool Open(const std::string& path, std::string* error);

  // Where the bytes go; valid between a successful Open and Commit.
  std::FILE* stream() const { return file_; }

  // Puts the bytes in place of whatever stood at the path. A file that
  // already holds exactly these bytes is left as it is, with a new
  // modification time: replacing it would only cost the file system the
  // work of a new file and of freeing the old one. False with the reason in
  // *error: then a file is as before (a device or a pipe has taken what
  // went out before the failure).
  bool Commit(std::string* error);

 private:
  bool CommitFile(std::string* error);
  void Discard();

  std::FILE* file_ = nullptr;  // writes to memory_ (open_memstream)
  char* memory_ = nullptr;
  std::size_t memorySize_ = 0;
  OutputTarget target_;
  int descriptor_ = -1;  // a descriptor or device target, open for writing
};

}  // namespace host
