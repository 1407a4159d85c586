// The picture scaled to the box an image takes on the terminal (sixel or
// kitty's graphics), kept from one picture to the next, so that a change
// of the picture sends only the part of the image it reaches. Each pixel
// of the image stands for its patch of dots: enlarged, each dot is
// repeated (the one whose middle is nearest, as --aspect repeats rows);
// shrunk, a patch shows its commonest colour other than the picture's
// ground, so that thin lines stay.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/scanout.h"

namespace host {

// A part of the image: pixels [x, x + width) x [y, y + height).
struct ImageRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class ScaledImage {
 public:
  // Scales the picture to width x height pixels and says where the image
  // differs from the last one: the changed pixels, a rectangle for each
  // run of cell rows (cellHeight pixels from the image's top) that holds
  // some, as wide as its changes. All of it after a change of the size or
  // the palette, or the first time. Nothing when the picture is no
  // graphics picture of the right size.
  void Update(const platform::IndexedPicture& picture, int width, int height, int cellHeight,
              std::vector<ImageRect>* changed);
  // Forgets the image: the next Update gives all of it.
  void Forget() { known_ = false; }

  int width() const { return width_; }
  int height() const { return height_; }
  // width x height palette indices, rows top first.
  const std::vector<uint8_t>& dots() const { return dots_; }
  // RGB of each index, as the picture's palette.
  const uint8_t (&palette() const)[256][3] { return palette_; }

 private:
  void ScaleRow(const platform::IndexedPicture& picture, int y, uint8_t* out) const;

  bool known_ = false;
  int width_ = 0;
  int height_ = 0;
  int pictureWidth_ = 0;
  int pictureHeight_ = 0;
  uint8_t palette_[256][3] = {};
  std::vector<uint8_t> pictureDots_;  // the picture the image was made of
  std::array<int, 256> counts_{};     // of its dots by index
  uint8_t ground_ = 0;                // the index most of them have
  // For each pixel column and row of the image, the dots it stands for.
  std::vector<std::array<int, 2>> columnSpans_;
  std::vector<std::array<int, 2>> rowSpans_;
  std::vector<uint8_t> dots_;
};

// The changed rectangles as images placed from a terminal cell can redraw
// them: each one's top left on a cell's (cellWidth x cellHeight pixels from
// the image's top left) and its height whole bands of bandHeight pixels, or
// to the image's bottom (a sixel image's bands are six pixels: one never
// reaches past what it holds). Rectangles that come to overlap are one.
std::vector<ImageRect> CellRects(const std::vector<ImageRect>& changed, int cellWidth,
                                 int cellHeight, int bandHeight, int imageHeight);

}  // namespace host
