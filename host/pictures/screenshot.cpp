/*
 * Writes the machine's current screen to a PNG file. ScreenRows passes the PNG writer's questions
 * about size, palette and rows on to a PictureRows built on the machine, so pixels are fetched as
 * the writer asks for them. WriteScreenshot gives these rows to WritePng directly, or through
 * ShapedRows when a shape other than the plain one is asked for.
 */
#include "host/pictures/screenshot.h"

#include "host/pictures/png_file.h"
#include "platform/scanout.h"

namespace host {
namespace {

// The screen's rows as the PNG writer reads them: made from video memory a
// band at a time, never as a whole picture.
class ScreenRows final : public PngIndexedRows {
 public:
  explicit ScreenRows(const platform::Machine& machine) : rows_(machine) {}
  int width() const override { return rows_.format().width; }
  int height() const override { return rows_.format().height; }
  int paletteSize() const override { return rows_.format().paletteSize; }
  const uint8_t* colour(int index) const override { return rows_.format().palette[index]; }
  const uint8_t* Row(int y) override { return rows_.Row(y); }
  bool ListUsedIndices(bool used[256]) override { return rows_.ListUsedIndices(used); }
  bool PackRows(int first, int count, int depth, const uint8_t indexOf[256], uint8_t* to,
                std::size_t stride) override {
    return rows_.PackRows(first, count, depth, indexOf, to, stride);
  }

 private:
  platform::PictureRows rows_;
};

}  // namespace

bool WriteScreenshot(const platform::Machine& machine, const std::string& path,
                     const ImageShape& shape, std::string* error) {
  ScreenRows rows(machine);
  // Worked out from the screen's own width and height, before any shaping, and recorded in the
  // file on both paths below.
  const PngPixelSize pixelSize = ScreenPixelSize(rows.width(), rows.height(), shape);
  if (shape.plain()) return WritePng(path, rows, pixelSize, error);
  ShapedRows shaped(rows, shape);
  return WritePng(path, shaped, pixelSize, error);
}

}  // namespace host
