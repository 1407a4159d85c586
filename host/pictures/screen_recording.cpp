#include "host/pictures/screen_recording.h"

#include <algorithm>

#include "host/pictures/png_file.h"
#include "platform/machine.h"

namespace host {
namespace {

uint32_t ColourKey(const uint8_t rgb[3]) { return (rgb[0] << 16) | (rgb[1] << 8) | rgb[2]; }

// Screens are long runs of one colour: each run is kept as its colour and
// its length (seven bits a byte, the low ones first, the top bit saying
// more follow). The file's compression comes once, when it is written.
std::vector<uint8_t> PackRuns(const std::vector<uint8_t>& dots) {
  std::vector<uint8_t> packed;
  for (std::size_t i = 0; i < dots.size();) {
    std::size_t end = i + 1;
    while (end < dots.size() && dots[end] == dots[i]) ++end;
    packed.push_back(dots[i]);
    for (std::size_t length = end - i;; length >>= 7) {
      packed.push_back(static_cast<uint8_t>((length & 0x7F) | (length >= 0x80 ? 0x80 : 0)));
      if (length < 0x80) break;
    }
    i = end;
  }
  return packed;
}

bool UnpackRuns(const std::vector<uint8_t>& packed, std::size_t size, std::vector<uint8_t>* dots) {
  dots->clear();
  dots->reserve(size);
  for (std::size_t i = 0; i < packed.size();) {
    const uint8_t colour = packed[i++];
    std::size_t length = 0;
    for (int shift = 0; i < packed.size(); shift += 7) {
      const uint8_t byte = packed[i++];
      length |= static_cast<std::size_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0 || shift > 28) break;
    }
    if (dots->size() + length > size) return false;
    dots->insert(dots->end(), length, colour);
  }
  return dots->size() == size;
}

}  // namespace

std::array<uint8_t, 256> ScreenRecording::MapColours(const bool used[256],
                                                     const uint8_t palette[256][3]) {
  std::array<uint8_t, 256> map{};
  for (int i = 0; i < 256; ++i) {
    if (!used[i]) continue;
    const uint32_t key = ColourKey(palette[i]);
    auto found = colourIndex_.find(key);
    if (found == colourIndex_.end()) {
      if (palette_.size() == 256) {
        tooManyColours_ = true;
        continue;
      }
      found = colourIndex_.emplace(key, static_cast<uint8_t>(palette_.size())).first;
      palette_.push_back({palette[i][0], palette[i][1], palette[i][2]});
    }
    map[i] = found->second;
  }
  return map;
}

void ScreenRecording::Capture(const platform::Machine& machine, int64_t milliseconds) {
  const uint64_t change = platform::PictureChangeCount(machine);
  if (pending_ && change == pendingChange_) return;
  if (pending_ && milliseconds > pendingStart_) Commit();
  Scan(machine, change);
  pending_ = true;
  pendingStart_ = milliseconds;
  pendingChange_ = change;
}

void ScreenRecording::Scan(const platform::Machine& machine, uint64_t change) {
  platform::PictureFormat format;
  platform::DescribePicture(machine, &format);
  const int width = std::max(0, format.width);
  const int height = std::max(0, format.height);
  std::vector<uint8_t> rows(height, 0);
  const bool sameSize = scannedAny_ && width == scanned_.width && height == scanned_.height;
  if (!sameSize || !platform::ListChangedRows(machine, scannedChange_, rows.data())) {
    std::fill(rows.begin(), rows.end(), 1);
  }
  if (!sameSize) {
    scannedDots_.assign(static_cast<std::size_t>(width) * height, 0);
    changedRows_.assign(height, 1);
  }
  scanned_ = format;
  scanned_.width = width;
  scanned_.height = height;
  scannedAny_ = true;
  scannedChange_ = change;
  // Each run of changed rows in one go.
  for (int y = 0; y < height;) {
    if (!rows[y]) {
      ++y;
      continue;
    }
    int end = y + 1;
    while (end < height && rows[end]) ++end;
    platform::ScanOutRows(machine, platform::PictureBand{
                                       y, end - y, width,
                                       scannedDots_.data() + static_cast<std::size_t>(y) * width});
    for (int r = y; r < end; ++r) changedRows_[r] = 1;
    y = end;
  }
}

void ScreenRecording::Commit() {
  if (!pending_) return;
  pending_ = false;
  const int width = scanned_.width;
  const int height = scanned_.height;
  if (width <= 0 || height <= 0) return;
  const auto rowOf = [width](std::vector<uint8_t>& dots, int y) {
    return dots.data() + static_cast<std::size_t>(y) * width;
  };

  StoredFrame frame;
  frame.start = pendingStart_;
  frame.pictureWidth = width;
  frame.pictureHeight = height;
  frame.whole = frames_.empty() || width != shownWidth_ || height != shownHeight_;
  if (frame.whole) {
    shown_.assign(static_cast<std::size_t>(width) * height, 0);
    std::fill(changedRows_.begin(), changedRows_.end(), 1);
  }
  // Colours new to the recording can only be on rows that changed: every
  // other row shows what the last frame showed there.
  bool used[256] = {};
  for (int y = 0; y < height; ++y) {
    if (!changedRows_[y]) continue;
    const uint8_t* dots = rowOf(scannedDots_, y);
    for (int x = 0; x < width; ++x) used[dots[x]] = true;
  }
  const std::array<uint8_t, 256> map = MapColours(used, scanned_.palette);

  // The rectangle around every dot that changed, and the last frame's
  // picture brought up to date.
  int left = width, right = -1, top = height, bottom = -1;
  std::vector<uint8_t> row(width);
  for (int y = 0; y < height; ++y) {
    if (!changedRows_[y]) continue;
    changedRows_[y] = 0;
    const uint8_t* from = rowOf(scannedDots_, y);
    for (int x = 0; x < width; ++x) row[x] = map[from[x]];
    uint8_t* before = rowOf(shown_, y);
    if (std::equal(row.begin(), row.end(), before)) continue;
    top = std::min(top, y);
    bottom = y;
    int x0 = 0;
    while (row[x0] == before[x0]) ++x0;
    int x1 = width - 1;
    while (row[x1] == before[x1]) --x1;
    left = std::min(left, x0);
    right = std::max(right, x1);
    std::copy(row.begin(), row.end(), before);
  }
  shownWidth_ = width;
  shownHeight_ = height;
  if (frame.whole) {
    frame.width = width;
    frame.height = height;
  } else {
    if (bottom < 0) return;  // nothing changed: the frame before stays up
    frame.x = left;
    frame.y = top;
    frame.width = right - left + 1;
    frame.height = bottom - top + 1;
  }
  std::vector<uint8_t> part(static_cast<std::size_t>(frame.width) * frame.height);
  for (int y = 0; y < frame.height; ++y) {
    std::copy_n(rowOf(shown_, frame.y + y) + frame.x, frame.width,
                &part[static_cast<std::size_t>(y) * frame.width]);
  }
  frame.packed = PackRuns(part);
  frames_.push_back(std::move(frame));
}

// A frame's rows on the canvas, in the shape asked for: the part that
// changed, or for a whole frame the picture with black around it.
class ScreenRecording::FrameRows final : public PngIndexedRows {
 public:
  FrameRows(const std::vector<std::array<uint8_t, 3>>& palette, const ImageShape& shape, int width,
            int height)
      : palette_(palette), shape_(shape), width_(width), height_(height), row_(width) {}
  int width() const override { return width_; }
  int height() const override { return height_; }
  int paletteSize() const override { return static_cast<int>(palette_.size()); }
  const uint8_t* colour(int index) const override { return palette_[index].data(); }

  // The dots of the picture's rows [firstRow, ...) and columns [firstColumn,
  // ... + columns) shown from pixel (left, top) of these rows on, and
  // `border` everywhere else.
  void Set(const std::vector<uint8_t>* dots, int columns, int firstColumn, int firstRow,
           int pictureHeight, int shapedPictureHeight, int left, int top, int rows,
           uint8_t border) {
    dots_ = dots;
    columns_ = columns;
    firstColumn_ = firstColumn;
    firstRow_ = firstRow;
    pictureHeight_ = pictureHeight;
    shapedPictureHeight_ = shapedPictureHeight;
    left_ = left;
    top_ = top;
    rows_ = rows;
    border_ = border;
  }
  // The shaped row of the picture where row y of these rows lies.
  void SetShapedTop(int shapedTop) { shapedTop_ = shapedTop; }

  const uint8_t* Row(int y) override {
    std::fill(row_.begin(), row_.end(), border_);
    if (y >= top_ && y < top_ + rows_) {
      const int pictureRow = std::clamp(
          shape_.SourceRow(pictureHeight_, shapedPictureHeight_, shapedTop_ + y - top_) - firstRow_,
          0, static_cast<int>(dots_->size() / columns_) - 1);
      const uint8_t* from = dots_->data() + static_cast<std::size_t>(pictureRow) * columns_;
      const int shapedColumns = shape_.Width(columns_);
      for (int x = 0; x < shapedColumns && left_ + x < width_; ++x) {
        row_[left_ + x] = from[shape_.SourceColumn(x + shape_.Width(firstColumn_)) - firstColumn_];
      }
    }
    return row_.data();
  }

 private:
  const std::vector<std::array<uint8_t, 3>>& palette_;
  ImageShape shape_;
  int width_, height_;
  std::vector<uint8_t> row_;
  const std::vector<uint8_t>* dots_ = nullptr;
  int columns_ = 0, firstColumn_ = 0, firstRow_ = 0;
  int pictureHeight_ = 0, shapedPictureHeight_ = 0;
  int left_ = 0, top_ = 0, rows_ = 0, shapedTop_ = 0;
  uint8_t border_ = 0;
};

class ScreenRecording::Animation final : public PngAnimation {
 public:
  Animation(const std::vector<StoredFrame>& frames,
            const std::vector<std::array<uint8_t, 3>>& palette, const ImageShape& shape, int width,
            int height, uint8_t black, std::vector<int> delays)
      : frames_(frames),
        palette_(palette),
        shape_(shape),
        width_(width),
        height_(height),
        black_(black),
        delays_(std::move(delays)) {}

  int width() const override { return width_; }
  int height() const override { return height_; }
  const std::vector<std::array<uint8_t, 3>>& palette() const override { return palette_; }
  int frameCount() const override { return static_cast<int>(frames_.size()); }
  bool failed() const { return failed_; }

  Frame MakeFrame(int i) override {
    const ScreenRecording::StoredFrame& frame = frames_[i];
    if (!UnpackRuns(frame.packed, static_cast<std::size_t>(frame.width) * frame.height, &dots_)) {
      failed_ = true;
      dots_.assign(static_cast<std::size_t>(frame.width) * frame.height, black_);
    }
    const int shapedWidth = shape_.Width(frame.pictureWidth);
    const int shapedHeight = shape_.Height(frame.pictureWidth, frame.pictureHeight);
    // Centred on the canvas.
    const int left = (width_ - shapedWidth) / 2;
    const int top = (height_ - shapedHeight) / 2;
    const int firstRow = shape_.FirstShapedRow(frame.pictureHeight, shapedHeight, frame.y);
    const int endRow =
        std::max(firstRow + 1,
                 shape_.FirstShapedRow(frame.pictureHeight, shapedHeight, frame.y + frame.height));
    Frame out;
    out.delayMilliseconds = delays_[i];
    if (frame.whole) {
      rows_ = std::make_unique<FrameRows>(palette_, shape_, width_, height_);
      rows_->Set(&dots_, frame.width, 0, 0, frame.pictureHeight, shapedHeight, left, top,
                 shapedHeight, black_);
      rows_->SetShapedTop(0);
    } else {
      const int x0 = shape_.Width(frame.x);
      const int columns = shape_.Width(frame.width);
      rows_ = std::make_unique<FrameRows>(palette_, shape_, columns, endRow - firstRow);
      rows_->Set(&dots_, frame.width, frame.x, frame.y, frame.pictureHeight, shapedHeight, 0, 0,
                 endRow - firstRow, black_);
      rows_->SetShapedTop(firstRow);
      out.x = left + x0;
      out.y = top + firstRow;
    }
    out.rows = rows_.get();
    return out;
  }

 private:
  const std::vector<ScreenRecording::StoredFrame>& frames_;
  const std::vector<std::array<uint8_t, 3>>& palette_;
  ImageShape shape_;
  int width_, height_;
  uint8_t black_;
  std::vector<int> delays_;
  std::vector<uint8_t> dots_;
  std::unique_ptr<FrameRows> rows_;
  bool failed_ = false;
};

bool ScreenRecording::Write(const std::string& path, int64_t endMilliseconds, int lastMilliseconds,
                            std::string* error) {
  Commit();
  if (frames_.empty()) {
    *error = "the screen showed nothing to record";
    return false;
  }
  if (tooManyColours_) {
    *error = "the screen showed more than 256 colours, more than an animated PNG holds";
    return false;
  }
  int width = 0, height = 0;
  bool border = false;
  for (const StoredFrame& frame : frames_) {
    width = std::max(width, shape_.Width(frame.pictureWidth));
    height = std::max(height, shape_.Height(frame.pictureWidth, frame.pictureHeight));
  }
  for (const StoredFrame& frame : frames_) {
    border = border || shape_.Width(frame.pictureWidth) != width ||
             shape_.Height(frame.pictureWidth, frame.pictureHeight) != height;
  }
  // Black for the canvas around smaller pictures.
  const uint8_t blackRgb[3] = {0, 0, 0};
  auto black = colourIndex_.find(ColourKey(blackRgb));
  uint8_t blackIndex = black != colourIndex_.end() ? black->second : 0;
  if (border && black == colourIndex_.end()) {
    if (palette_.size() == 256) {
      *error = "the screen showed 256 colours and no black, which the canvas needs";
      return false;
    }
    blackIndex = static_cast<uint8_t>(palette_.size());
    palette_.push_back({0, 0, 0});
    colourIndex_.emplace(0, blackIndex);
  }
  std::vector<int> delays;
  for (std::size_t i = 0; i < frames_.size(); ++i) {
    const int64_t end =
        i + 1 < frames_.size()
            ? frames_[i + 1].start
            : std::max<int64_t>(endMilliseconds, frames_[i].start + lastMilliseconds);
    delays.push_back(static_cast<int>(std::min<int64_t>(end - frames_[i].start, 655350)));
  }
  Animation animation(frames_, palette_, shape_, width, height, blackIndex, std::move(delays));
  // The shape of the pixels, when every picture's are of one shape.
  PngPixelSize pixelSize =
      ScreenPixelSize(frames_.front().pictureWidth, frames_.front().pictureHeight, shape_);
  for (const StoredFrame& frame : frames_) {
    const PngPixelSize size = ScreenPixelSize(frame.pictureWidth, frame.pictureHeight, shape_);
    if (size.perUnitX != pixelSize.perUnitX || size.perUnitY != pixelSize.perUnitY) pixelSize = {};
  }
  if (!WriteAnimatedPng(path, animation, pixelSize, error)) return false;
  if (animation.failed()) {
    *error = "a frame was lost in memory";
    return false;
  }
  return true;
}

}  // namespace host
