// Writes that fail part-way, as on a full disk, for tests of what a failed
// output leaves behind.
#pragma once

#include <sys/resource.h>

namespace host_testing {

// While it stands, no file of this process, nor of a process it starts, can
// grow past the limit: a write beyond it fails (EFBIG). SIGXFSZ is ignored
// meanwhile, so the write reports the failure instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*savedHandler_)(int) = nullptr;
};

}  // namespace host_testing
