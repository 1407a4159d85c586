#include "platform/scanout.h"

#include "platform/machine.h"
#include "platform/video.h"

namespace platform {

Picture ScanOut(const Machine& machine) {
  Picture picture;
  machine.video().ScanOut(&picture);
  return picture;
}

uint64_t PictureChangeCount(const Machine& machine) { return machine.video().changeCount(); }

}  // namespace platform
