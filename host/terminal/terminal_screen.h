// What the terminal is sent for each picture of the virtual PC's screen: the
// rows of text and dots that differ from those it shows, or the parts of an
// image (sixel, kitty's) that changed, in the box and layout the terminal's
// size gives. It keeps what the terminal shows, so that a typed key costs a
// row or a band, not the screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/cli/terminal_graphics.h"
#include "host/terminal/terminal_image.h"
#include "host/terminal/terminal_render.h"
#include "host/terminal/terminal_sixel.h"
#include "platform/scanout.h"

namespace host {

// The terminal's size in cells, and a cell's in pixels.
struct TerminalSize {
  int columns = 80;
  int rows = 24;
  int cellWidth = 10;
  int cellHeight = 20;
};

class TerminalScreen {
 public:
  // editsParts: kitty's graphics replace a part of the image (kitty itself);
  // elsewhere each changed part goes as an image over the one before.
  TerminalScreen(TerminalGraphics graphics, bool editsParts);

  // The bytes that bring the terminal from what it shows to `picture`; with
  // whole, all of it again (after a resize, or the screen cleared).
  std::string Frame(const platform::IndexedPicture& picture, const TerminalSize& size, bool whole);
  // What lets the terminal's image go at the end ("" when there is none).
  std::string Release() const;
  // The next frame draws the last row again (something else was written
  // over it). False when the screen shows an image and no rows: the last
  // row is then blank.
  bool RedrawLastRow();

 private:
  std::string TextFrame(const platform::IndexedPicture& picture, const TerminalSize& size,
                        bool whole);
  std::string ImageFrame(const platform::IndexedPicture& picture, const TerminalSize& size,
                         bool whole);
  std::string ClearScreen() const;

  TerminalGraphics graphics_;
  bool editsParts_;
  TerminalPainter painter_;
  std::vector<std::string> shownRows_;
  ScaledImage image_;  // the picture as the image on the screen shows it
  bool imageShown_ = false;
  SixelBox shownBox_;
  uint32_t nextPart_ = 0;  // the id of the next part over a kitty image
};

}  // namespace host
