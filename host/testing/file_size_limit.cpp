/*
 * Lowers the process's file size limit on construction and puts limit and signal handler back on
 * destruction.
 */
#include "host/testing/file_size_limit.h"

#include <csignal>

namespace host_testing {

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  getrlimit(RLIMIT_FSIZE, &saved_);
  rlimit limit = saved_;
  // Only the soft limit changes: lowering the hard one could not be undone without privileges.
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
  savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
}

FileSizeLimit::~FileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &saved_);
  std::signal(SIGXFSZ, savedHandler_);
}

}  // namespace host_testing
