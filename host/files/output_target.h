// What the name of an output stands for, found before anything is written:
// one of the process's own descriptors, something that is written as it
// stands (a device, a pipe, a name in /proc), or a file in a folder, which
// is written whole or not at all.
#pragma once

#include <string>

namespace host {

struct OutputTarget {
  enum class Kind {
    kDescriptor,  // "-", /dev/stdout, /dev/fd/N, /proc/self/fd/N: descriptor
    kAsItStands,  // folder + name: opened for writing as a shell's '>' opens it
    kFile,        // folder + name: a regular file, or none yet
  };
  Kind kind = Kind::kFile;
  int descriptor = -1;  // kDescriptor
  // kAsItStands and kFile: the folder the name finally stands in (after
  // every symbolic link on the way), open as an O_PATH descriptor that the
  // target owns, and the name in it.
  int folder = -1;
  std::string name;

  OutputTarget() = default;
  ~OutputTarget();
  OutputTarget(OutputTarget&& other) noexcept;
  OutputTarget& operator=(OutputTarget&& other) noexcept;
  OutputTarget(const OutputTarget&) = delete;
  OutputTarget& operator=(const OutputTarget&) = delete;
};

// Follows symbolic links one at a time, each relative to the folder of the
// link, so that no path longer than the system takes is ever made: a link
// leads where it leads however deep that is, and a loop is refused. False
// with the errno in *error (ELOOP, ENOENT for a missing folder, EBADF for a
// descriptor the process does not have, EISDIR for a name ending in '/').
bool FindOutputTarget(const std::string& path, OutputTarget* target, int* error);

}  // namespace host
