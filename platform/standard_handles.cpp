#include "platform/standard_handles.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform {

void ReserveStandardHandles() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0) continue;
    const int opened = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    // Opened at the lowest free number, which is fd itself; anything else
    // means there was no such number to fill.
    if (opened >= 0 && opened != fd) ::close(opened);
  }
}

}  // namespace platform
