#include "host/terminal/terminal_screen.h"

#include "host/terminal/terminal_kitty.h"

namespace host {
namespace {

// The cursor moved to a cell (from 0).
std::string CursorTo(int row, int column) {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

}  // namespace

TerminalScreen::TerminalScreen(TerminalGraphics graphics, bool editsParts)
    : graphics_(graphics), editsParts_(editsParts) {}

std::string TerminalScreen::Frame(const platform::IndexedPicture& picture, const TerminalSize& size,
                                  bool whole) {
  if ((graphics_ == TerminalGraphics::kSixel || graphics_ == TerminalGraphics::kKitty) &&
      !IsCharacterPicture(picture)) {
    return ImageFrame(picture, size, whole);
  }
  return TextFrame(picture, size, whole);
}

std::string TerminalScreen::Release() const {
  return imageShown_ && graphics_ == TerminalGraphics::kKitty ? KittyDeleteAll() : "";
}

bool TerminalScreen::RedrawLastRow() {
  if (shownRows_.empty()) return false;
  shownRows_.back().assign(1, '\0');  // differs from any row drawn
  return true;
}

std::string TerminalScreen::ImageFrame(const platform::IndexedPicture& picture,
                                       const TerminalSize& size, bool whole) {
  const int cellWidth = size.cellWidth;
  const int cellHeight = size.cellHeight;
  const SixelBox box = FitSixelBox(size.columns, size.rows, cellWidth, cellHeight);
  bool fresh = whole || !imageShown_ || box.column != shownBox_.column ||
               box.row != shownBox_.row || box.width != shownBox_.width ||
               box.height != shownBox_.height;
  if (fresh) image_.Forget();
  std::vector<ImageRect> changed;
  image_.Update(picture, box.width, box.height, cellHeight, &changed);
  std::string out;
  if (fresh) out = ClearScreen();
  if (graphics_ == TerminalGraphics::kKitty) {
    // kitty edits the parts that changed; its kin get each as an image
    // over the ones before, and the whole one again now and then.
    std::vector<ImageRect> parts;
    if (!fresh && !editsParts_) {
      parts = CellRects(changed, cellWidth, cellHeight, 1, box.height);
      // The parts pile up: now and then the whole image takes their place.
      if (nextPart_ + parts.size() > kKittyImageId + 1 + kKittyMostParts) {
        out += KittyDeleteAll();
        fresh = true;
      }
    }
    if (fresh) {
      out += CursorTo(box.row, box.column);
      out += KittyImage(image_, kKittyImageId);
      nextPart_ = kKittyImageId + 1;
    } else if (editsParts_) {
      for (const ImageRect& rect : changed) out += KittyFrameEdit(image_, rect, kKittyImageId);
    } else {
      for (const ImageRect& rect : parts) {
        out += CursorTo(box.row + rect.y / cellHeight, box.column + rect.x / cellWidth);
        out += KittyImage(image_, rect, nextPart_++);
      }
    }
  } else {
    // Only the bands of the image that changed, each from the cell at its
    // top left.
    for (const ImageRect& rect : CellRects(changed, cellWidth, cellHeight, 6, box.height)) {
      out += CursorTo(box.row + rect.y / cellHeight, box.column + rect.x / cellWidth);
      out += EncodeSixel(image_, rect);
    }
  }
  imageShown_ = true;
  shownBox_ = box;
  shownRows_.clear();
  return out;
}

std::string TerminalScreen::TextFrame(const platform::IndexedPicture& picture,
                                      const TerminalSize& size, bool whole) {
  const std::vector<std::string>& rows =
      painter_.Paint(picture, size.columns, size.rows, graphics_);
  std::string out;
  // An image goes only with the screen's clearing.
  if (whole || shownRows_.size() != rows.size() || imageShown_) {
    out = ClearScreen();
    imageShown_ = false;
    shownRows_.assign(rows.size(), std::string());
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (!whole && rows[r] == shownRows_[r]) continue;
    out += CursorTo(static_cast<int>(r), 0);
    out += rows[r];
  }
  shownRows_ = rows;
  return out;
}

std::string TerminalScreen::ClearScreen() const {
  // kitty's kin clear images with the screen; the data goes explicitly.
  return Release() + "\x1b[0m\x1b[2J";
}

}  // namespace host
