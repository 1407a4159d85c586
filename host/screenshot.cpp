#include "host/screenshot.h"

#include "host/png_file.h"
#include "platform/scanout.h"

namespace host {

bool WriteScreenshot(const platform::Machine& machine, const std::string& path,
                     std::string* error) {
  platform::Picture picture = platform::ScanOut(machine);
  PngImage image;
  image.width = picture.width;
  image.height = picture.height;
  image.channels = 3;
  image.pixels = std::move(picture.rgb);
  return WritePng(path, image, error);
}

}  // namespace host
