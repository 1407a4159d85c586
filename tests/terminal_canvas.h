// What a terminal that draws pixels shows, rebuilt by the tests from the
// bytes kurvo writes, by readers of the tests' own: the cursor's moves
// (CSI row;column H), the screen cleared (CSI 2J), sixel images (through
// tests/sixel_reader.h) and the commands of kitty's graphics protocol
// (ESC _ G keys;payload ESC \: images sent whole or in chunks as RGB, RGBA
// or PNG, zlib-compressed or not, placed at the cursor, their frame edited
// in part, deleted), each drawn from the top left of the cursor's cell.
// Characters are not drawn: the canvas holds the images alone.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/image_files.h"

namespace kurvo_tests {

class TerminalCanvas {
 public:
  TerminalCanvas(int columns, int rows, int cellWidth, int cellHeight);

  // Takes the bytes of output from where the last call left off, up to the
  // last whole sequence. False with the reason on a command it cannot read.
  bool Feed(const std::string& output, std::string* error);

  // The canvas's pixels [x, x + width) x [y, y + height).
  RgbImage Crop(int x, int y, int width, int height) const;

  // What came so far: images drawn (sixel images and kitty's placements
  // and frame edits), and the pixels the last of them covered.
  int images() const { return images_; }
  int lastImagePixels() const { return lastImagePixels_; }
  // The kitty images the terminal holds.
  int keptImages() const { return static_cast<int>(kitty_.size()); }

 private:
  struct KittyImage {
    RgbImage pixels;
    bool placed = false;
    int column = 0;
    int row = 0;
  };

  bool Command(const std::string& control, const std::string& payload, std::string* error);
  void Paint(const RgbImage& image, int x, int y);
  void PaintKitty(const KittyImage& image);

  int cellWidth_;
  int cellHeight_;
  RgbImage canvas_;
  std::size_t at_ = 0;  // how far the output has been read
  int cursorRow_ = 0;
  int cursorColumn_ = 0;
  int images_ = 0;
  int lastImagePixels_ = 0;
  std::map<uint32_t, KittyImage> kitty_;
  // A kitty command sent in chunks: its first chunk's keys and the payload
  // so far.
  std::string chunkedControl_;
  std::string chunkedPayload_;
};

}  // namespace kurvo_tests
