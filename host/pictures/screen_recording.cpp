#include "host/pictures/screen_recording.h"

#include <algorithm>
#include <cstring>

#include "host/pictures/png_file.h"
#include "platform/machine.h"

namespace host {
namespace {

uint32_t ColourKey(const uint8_t rgb[3]) { return (rgb[0] << 16) | (rgb[1] << 8) | rgb[2]; }

constexpr uint64_t kEveryByte = 0x0101010101010101ull;

// Eight dots as one word (in the machine's byte order: only compared,
// copied and taken apart byte by byte through memory).
uint64_t LoadEight(const uint8_t* dots) {
  uint64_t word;
  std::memcpy(&word, dots, 8);
  return word;
}
void StoreEight(uint8_t* dots, uint64_t word) { std::memcpy(dots, &word, 8); }

// Screens are long runs of one colour: each run is kept as its colour and
// its length (seven bits a byte, the low ones first, the top bit saying
// more follow). The file's compression comes once, when it is written.
// Dots are added in pieces (the rows of a frame's part); a run goes on
// from one piece into the next.
class RunPacker {
 public:
  explicit RunPacker(std::vector<uint8_t>* packed) : packed_(packed) {}

  void Add(const uint8_t* dots, std::size_t size) {
    for (std::size_t i = 0; i < size;) {
      if (length_ == 0 || dots[i] != colour_) {
        Finish();
        colour_ = dots[i];
      }
      // Eight at a time while they are all of the run's colour.
      const uint64_t eight = colour_ * kEveryByte;
      std::size_t end = i + 1;
      while (end + 8 <= size && LoadEight(dots + end) == eight) end += 8;
      while (end < size && dots[end] == colour_) ++end;
      length_ += end - i;
      i = end;
    }
  }

  // Ends the last run.
  void Finish() {
    if (length_ == 0) return;
    packed_->push_back(colour_);
    for (std::size_t length = length_;; length >>= 7) {
      packed_->push_back(static_cast<uint8_t>((length & 0x7F) | (length >= 0x80 ? 0x80 : 0)));
      if (length < 0x80) break;
    }
    length_ = 0;
  }

 private:
  std::vector<uint8_t>* packed_;
  uint8_t colour_ = 0;
  std::size_t length_ = 0;
};

// The dots of packed runs, a piece at a time from the first on.
class RunReader {
 public:
  explicit RunReader(const std::vector<uint8_t>* packed) : packed_(packed) {}

  // The next `count` dots into `to`; false when the runs end before them.
  bool Read(uint8_t* to, std::size_t count) {
    while (count > 0) {
      if (left_ == 0 && !NextRun()) return false;
      const std::size_t n = std::min(left_, count);
      if (n < 16) {
        for (std::size_t k = 0; k < n; ++k) to[k] = colour_;
      } else {
        std::memset(to, colour_, n);
      }
      to += n;
      count -= n;
      left_ -= n;
    }
    return true;
  }
  // Every run read to its end.
  bool AtEnd() const { return left_ == 0 && at_ == packed_->size(); }

 private:
  bool NextRun() {
    const std::vector<uint8_t>& packed = *packed_;
    while (left_ == 0) {
      if (at_ >= packed.size()) return false;
      colour_ = packed[at_++];
      for (int shift = 0; at_ < packed.size(); shift += 7) {
        const uint8_t byte = packed[at_++];
        left_ |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0 || shift > 28) break;
      }
    }
    return true;
  }

  const std::vector<uint8_t>* packed_;
  std::size_t at_ = 0;
  std::size_t left_ = 0;  // of the run being read
  uint8_t colour_ = 0;
};

// Marks used[] for each of the dots, eight at a time while they repeat the
// eight before.
void MarkUsed(const uint8_t* dots, int size, bool used[256]) {
  int x = 0;
  if (size >= 8) {
    uint64_t last = LoadEight(dots);
    for (int k = 0; k < 8; ++k) used[dots[k]] = true;
    for (x = 8; x + 8 <= size; x += 8) {
      const uint64_t eight = LoadEight(dots + x);
      if (eight == last) continue;
      last = eight;
      for (int k = 0; k < 8; ++k) used[dots[x + k]] = true;
    }
  }
  for (; x < size; ++x) used[dots[x]] = true;
}

// The dots through the map, eight at a time as the eight before went when
// they are the same.
void MapDots(const uint8_t* from, int size, const std::array<uint8_t, 256>& map, uint8_t* to) {
  int x = 0;
  bool known = false;
  uint64_t lastFrom = 0, lastTo = 0;
  for (; x + 8 <= size; x += 8) {
    const uint64_t eight = LoadEight(from + x);
    if (!known || eight != lastFrom) {
      uint8_t mapped[8];
      for (int k = 0; k < 8; ++k) mapped[k] = map[from[x + k]];
      lastFrom = eight;
      lastTo = LoadEight(mapped);
      known = true;
    }
    StoreEight(to + x, lastTo);
  }
  for (; x < size; ++x) to[x] = map[from[x]];
}

// The first and the last place where two rows of dots differ, which they do.
void FindDifference(const uint8_t* a, const uint8_t* b, int size, int* first, int* last) {
  int x0 = 0;
  while (x0 + 8 <= size && LoadEight(a + x0) == LoadEight(b + x0)) x0 += 8;
  while (a[x0] == b[x0]) ++x0;
  int x1 = size;  // one past
  while (x1 - 8 >= x0 && LoadEight(a + x1 - 8) == LoadEight(b + x1 - 8)) x1 -= 8;
  while (a[x1 - 1] == b[x1 - 1]) --x1;
  *first = x0;
  *last = x1 - 1;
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
    coloursMayDiffer_ = true;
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
    platform::ScanOutRows(
        machine, platform::PictureBand{y, end - y, width,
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
    committedDots_.assign(shown_.size(), 0);
    std::fill(changedRows_.begin(), changedRows_.end(), 1);
  }
  // The dots of each changed row that the card shows in other palette
  // indices than at the last frame: all of them when the palette may be
  // new, else from the first to the last index that changed.
  struct Span {
    int y, first, last;
  };
  std::vector<Span> spans;
  const bool everyDot = frame.whole || coloursMayDiffer_;
  coloursMayDiffer_ = false;
  // A whole frame holds every row; after it, only the rows the pictures
  // show (--crop) make a frame.
  const RowSpan shown = shape_.Shown(height);
  for (int y = 0; y < height; ++y) {
    if (!changedRows_[y]) continue;
    changedRows_[y] = 0;
    if (!frame.whole && (y < shown.first || y >= shown.first + shown.count)) continue;
    Span span{y, 0, width - 1};
    if (!everyDot) {
      const uint8_t* now = rowOf(scannedDots_, y);
      const uint8_t* before = rowOf(committedDots_, y);
      if (std::equal(now, now + width, before)) continue;
      FindDifference(now, before, width, &span.first, &span.last);
    }
    spans.push_back(span);
  }
  // Colours new to the recording can only be where the dots changed: the
  // others show what the last frame showed there.
  bool used[256] = {};
  for (const Span& span : spans) {
    MarkUsed(rowOf(scannedDots_, span.y) + span.first, span.last - span.first + 1, used);
  }
  const std::array<uint8_t, 256> map = MapColours(used, scanned_.palette);

  // The rectangle around every dot that changed, and the last frame's
  // picture brought up to date.
  int left = width, right = -1;
  std::vector<uint8_t> row(width);
  for (const Span& span : spans) {
    const int count = span.last - span.first + 1;
    const uint8_t* dots = rowOf(scannedDots_, span.y) + span.first;
    std::copy_n(dots, count, rowOf(committedDots_, span.y) + span.first);
    MapDots(dots, count, map, row.data());
    uint8_t* before = rowOf(shown_, span.y) + span.first;
    int x0 = 0, x1 = count - 1;
    if (!frame.whole) {
      if (std::equal(row.begin(), row.begin() + count, before)) continue;
      FindDifference(row.data(), before, count, &x0, &x1);
      left = std::min(left, span.first + x0);
      right = std::max(right, span.first + x1);
    }
    std::copy_n(row.begin() + x0, x1 - x0 + 1, before + x0);
    frame.spans.push_back({static_cast<uint16_t>(span.y), static_cast<uint16_t>(span.first + x0),
                           static_cast<uint16_t>(x1 - x0 + 1)});
  }
  shownWidth_ = width;
  shownHeight_ = height;
  if (frame.spans.empty()) return;  // nothing changed: the frame before stays up
  if (frame.whole) {
    frame.width = width;
    frame.height = height;
  } else {
    frame.x = left;
    frame.y = frame.spans.front().y;
    frame.width = right - left + 1;
    frame.height = frame.spans.back().y - frame.y + 1;
  }
  RunPacker packer(&frame.packed);
  for (const StoredFrame::Span& span : frame.spans) {
    packer.Add(rowOf(shown_, span.y) + span.x, span.width);
  }
  packer.Finish();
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
  // ... + columns), rows of `dots` `pictureWidth` wide, shown from pixel
  // (left, top) of these rows on, and `border` everywhere else.
  void Set(const uint8_t* dots, int pictureWidth, int columns, int pictureRows, int firstColumn,
           int firstRow, int pictureHeight, int shapedPictureHeight, int left, int top, int rows,
           uint8_t border) {
    dots_ = dots;
    pictureWidth_ = pictureWidth;
    columns_ = columns;
    pictureRows_ = pictureRows;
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
    if (y < top_ || y >= top_ + rows_) {
      std::fill(row_.begin(), row_.end(), border_);
      return row_.data();
    }
    const int pictureRow = std::clamp(
        shape_.SourceRow(pictureHeight_, shapedPictureHeight_, shapedTop_ + y - top_) - firstRow_,
        0, pictureRows_ - 1);
    const uint8_t* from =
        dots_ + static_cast<std::size_t>(firstRow_ + pictureRow) * pictureWidth_ + firstColumn_;
    // Each dot as zoom pixels: the shaped columns from the first column's
    // first pixel on are the dots in order, zoom of each.
    const int zoom = shape_.Width(1);
    const int shown = std::clamp(width_ - left_, 0, shape_.Width(columns_));
    if (zoom == 1 && left_ == 0 && shown == width_) return from;  // the row as it is
    std::fill(row_.begin(), row_.begin() + left_, border_);
    std::fill(row_.begin() + left_ + shown, row_.end(), border_);
    uint8_t* to = row_.data() + left_;
    if (zoom == 1) {
      std::copy_n(from, shown, to);
    } else {
      for (int x = 0; x < shown; ++x) to[x] = from[x / zoom];
    }
    return row_.data();
  }

 private:
  const std::vector<std::array<uint8_t, 3>>& palette_;
  ImageShape shape_;
  int width_, height_;
  std::vector<uint8_t> row_;
  const uint8_t* dots_ = nullptr;
  int pictureWidth_ = 0, columns_ = 0, pictureRows_ = 0, firstColumn_ = 0, firstRow_ = 0;
  int pictureHeight_ = 0, shapedPictureHeight_ = 0;
  int left_ = 0, top_ = 0, rows_ = 0, shapedTop_ = 0;
  uint8_t border_ = 0;
};

class ScreenRecording::Animation final : public PngAnimation {
 public:
  Animation(const std::vector<StoredFrame>& frames,
            const std::vector<std::array<uint8_t, 3>>& palette, const ImageShape& shape, int width,
            int height, uint8_t black, std::vector<int64_t> delays)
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
  int64_t delayMilliseconds(int i) const override { return delays_[i]; }
  bool failed() const { return failed_; }

  Frame MakeFrame(int i) override {
    const ScreenRecording::StoredFrame& frame = frames_[i];
    Rebuild(frame);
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
    if (frame.whole) {
      rows_ = std::make_unique<FrameRows>(palette_, shape_, width_, height_);
      rows_->Set(picture_.data(), frame.pictureWidth, frame.width, frame.height, 0, 0,
                 frame.pictureHeight, shapedHeight, left, top, shapedHeight, black_);
      rows_->SetShapedTop(0);
    } else {
      const int x0 = shape_.Width(frame.x);
      const int columns = shape_.Width(frame.width);
      rows_ = std::make_unique<FrameRows>(palette_, shape_, columns, endRow - firstRow);
      rows_->Set(picture_.data(), frame.pictureWidth, frame.width, frame.height, frame.x, frame.y,
                 frame.pictureHeight, shapedHeight, 0, 0, endRow - firstRow, black_);
      rows_->SetShapedTop(firstRow);
      out.x = left + x0;
      out.y = top + firstRow;
    }
    out.rows = rows_.get();
    return out;
  }

 private:
  // The picture as the frames up to this one leave it: the frame's rows
  // that changed put in.
  void Rebuild(const ScreenRecording::StoredFrame& frame) {
    const std::size_t width = frame.pictureWidth;
    if (frame.whole) picture_.assign(width * frame.pictureHeight, black_);
    if (picture_.size() != width * frame.pictureHeight) {
      failed_ = true;
      picture_.assign(width * frame.pictureHeight, black_);
    }
    RunReader runs(&frame.packed);
    for (const ScreenRecording::StoredFrame::Span& span : frame.spans) {
      if (span.y >= frame.pictureHeight || span.x + span.width > frame.pictureWidth ||
          !runs.Read(picture_.data() + span.y * width + span.x, span.width)) {
        failed_ = true;
        return;
      }
    }
    if (!runs.AtEnd()) failed_ = true;
  }

  const std::vector<ScreenRecording::StoredFrame>& frames_;
  const std::vector<std::array<uint8_t, 3>>& palette_;
  ImageShape shape_;
  int width_, height_;
  uint8_t black_;
  std::vector<int64_t> delays_;
  std::vector<uint8_t> picture_;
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
  std::vector<int64_t> delays;
  for (std::size_t i = 0; i < frames_.size(); ++i) {
    const int64_t end =
        i + 1 < frames_.size()
            ? frames_[i + 1].start
            : std::max<int64_t>(endMilliseconds, frames_[i].start + lastMilliseconds);
    delays.push_back(end - frames_[i].start);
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
