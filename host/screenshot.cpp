/*
 * Writes the machine's screen as a palette PNG: scans it out to colour indices, repackages them
 * with their palette and returns what WritePng reports.
 */
#include "host/screenshot.h"

#include "host/png_file.h"
#include "platform/scanout.h"

namespace host {

bool WriteScreenshot(const platform::Machine& machine, const std::string& path,
                     std::string* error) {
  // The palette form: a byte a dot to pack, not three.
  platform::IndexedPicture picture = platform::ScanOutIndexed(machine);
  PngIndexedImage image;
  image.width = picture.width;
  image.height = picture.height;
  // The dots are handed over, so picture.dots must not be read below; the palette still is.
  image.indices = std::move(picture.dots);
  image.palette.resize(picture.paletteSize);
  for (int i = 0; i < picture.paletteSize; ++i) {
    image.palette[i] = {picture.palette[i][0], picture.palette[i][1], picture.palette[i][2]};
  }
  return WritePng(path, image, error);
}

}  // namespace host
