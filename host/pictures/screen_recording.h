// A run of the virtual PC as an animation: every change of the screen is a
// frame, shown for as long as the screen showed it (by the run's clock: the
// real one for a person, the key script's otherwise). Only what changed is
// kept, as runs of colours, so that a long session stays small; the file
// is written (and compressed) once, when the run ends.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/pictures/image_shape.h"
#include "platform/scanout.h"

namespace platform {
class Machine;
}

namespace host {

class ScreenRecording {
 public:
  explicit ScreenRecording(const ImageShape& shape) : shape_(shape) {}

  // The screen as it is at `milliseconds` into the run. A picture that is
  // up for no time is no frame: the next one at the same moment replaces it.
  void Capture(const platform::Machine& machine, int64_t milliseconds);

  // Writes the animation: pictures of different sizes (text and graphics
  // modes) centred on a black canvas as large as the largest, each in the
  // shape asked for, with the shape of the pixels (pHYs) when every picture's
  // is the same. The last frame stays until endMilliseconds, and at least
  // lastMilliseconds. False with the reason when it cannot be written.
  bool Write(const std::string& path, int64_t endMilliseconds, int lastMilliseconds,
             std::string* error);

  int frameCount() const { return static_cast<int>(frames_.size()) + (pending_ ? 1 : 0); }

 private:
  struct StoredFrame {
    int64_t start = 0;
    int pictureWidth = 0;  // the whole picture's size
    int pictureHeight = 0;
    bool whole = false;  // the picture's size changed: the whole canvas is drawn anew
    int x = 0, y = 0, width = 0, height = 0;  // the part that changed, in the picture
    // The dots that differ from the frame before (every dot of a whole
    // frame), a span of each row, and their palette_ indices, in runs,
    // span after span. The part's other dots show what the frames before
    // left there.
    struct Span {
      uint16_t y = 0, x = 0, width = 0;
    };
    std::vector<Span> spans;
    std::vector<uint8_t> packed;
  };
  class FrameRows;
  class Animation;

  // Brings scanned_ up to date: the rows the card says changed since the
  // last scan, or every row when it cannot tell.
  void Scan(const platform::Machine& machine, uint64_t change);
  // Makes the waiting picture a frame, if anything on it changed.
  void Commit();
  // The palette_ index of each of the card's colours that `used` marks,
  // adding colours.
  std::array<uint8_t, 256> MapColours(const bool used[256], const uint8_t palette[256][3]);

  ImageShape shape_;
  std::vector<StoredFrame> frames_;
  // The latest picture, as the card's palette indices: up to date with the
  // machine when the change counter stood at scannedChange_.
  platform::PictureFormat scanned_;
  std::vector<uint8_t> scannedDots_;
  bool scannedAny_ = false;
  uint64_t scannedChange_ = 0;
  // Its rows that may differ from the last frame's picture, and whether
  // the palette may differ too.
  std::vector<uint8_t> changedRows_;
  bool coloursMayDiffer_ = false;
  // The last frame's picture as the card's palette indices.
  std::vector<uint8_t> committedDots_;
  // The latest picture is not yet a frame: another may replace it.
  bool pending_ = false;
  int64_t pendingStart_ = 0;
  uint64_t pendingChange_ = 0;
  // The last frame's picture as palette_ indices.
  std::vector<uint8_t> shown_;
  int shownWidth_ = 0;
  int shownHeight_ = 0;
  std::vector<std::array<uint8_t, 3>> palette_;
  std::map<uint32_t, uint8_t> colourIndex_;
  bool tooManyColours_ = false;
};

}  // namespace host
