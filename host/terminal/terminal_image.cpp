/*
 * Turns a picture of palette indices into a scaled image of indices and works out which rectangles
 * of it differ from the image held before. Update compares the new picture with its stored copy
 * row by row, rescales the image rows that draw on changed ones, and compares the result with the
 * stored image. That state carries over between calls, so the rectangles are relative to the
 * previous Update. CellRects is a separate step without state, which widens such rectangles to
 * cell corners and whole bands.
 */
#include "host/terminal/terminal_image.h"

#include <algorithm>
#include <cstring>

namespace host {
namespace {

// The dots that pixel k of `to` stands for along an axis of `from` dots:
// enlarged, the one dot whose middle is nearest (as --aspect repeats rows);
// shrunk, every dot of its share.
std::array<int, 2> Span(int k, int from, int to) {
  // The middle of pixel k lies at (2k + 1) / (2 * to) of the axis. With 640 dots on 1280 pixels,
  // pixel 3 gives 7 * 640 / 2560 = 1, so it shows dot 1. The products are 64-bit to keep them from
  // overflowing an int.
  if (to >= from) {
    const int first = static_cast<int>((2 * int64_t{k} + 1) * from / (2 * int64_t{to}));
    return {first, first + 1};
  }
  // With 640 dots on 320 pixels, pixel 5 covers dots 10 and 11, returned as the half-open {10,
  // 12}. One pixel's end is the next one's start, so no dot is skipped.
  const int first = static_cast<int>(int64_t{k} * from / to);
  return {first, std::max(first + 1, static_cast<int>(int64_t{k + 1} * from / to))};
}

// The commonest colour other than the ground in a patch of dots, or the
// ground. Patches are a few dots, with one or two colours in them.
uint8_t PatchColour(const uint8_t* dots, int stride, uint8_t ground, int x0, int x1, int y0,
                    int y1) {
  constexpr int kKept = 8;
  uint8_t colours[kKept];
  int counts[kKept];
  int kept = 0;
  uint8_t best = ground;
  int bestCount = 0;
  for (int y = y0; y < y1; ++y) {
    const uint8_t* row = dots + static_cast<std::size_t>(y) * stride;
    for (int x = x0; x < x1; ++x) {
      if (row[x] == ground) continue;
      int k = 0;
      while (k < kept && colours[k] != row[x]) ++k;
      if (k == kept) {
        if (kept == kKept) continue;  // a ninth colour in one patch: not counted
        colours[kept] = row[x];
        counts[kept++] = 0;
      }
      // Being strictly greater, a tie keeps the colour that reached the count first, reading row
      // by row.
      if (++counts[k] > bestCount) {
        bestCount = counts[k];
        best = colours[k];
      }
    }
  }
  return best;
}

}  // namespace

void ScaledImage::ScaleRow(const platform::IndexedPicture& picture, int y, uint8_t* out) const {
  const auto [y0, y1] = rowSpans_[y];
  const uint8_t* dots = picture.dots.data();
  for (int x = 0; x < width_; ++x) {
    const auto [x0, x1] = columnSpans_[x];
    // A patch of a single dot is copied as it is; a larger one needs ground_, which Update
    // therefore sets before it calls this.
    out[x] = x1 - x0 > 1 || y1 - y0 > 1 ? PatchColour(dots, picture.width, ground_, x0, x1, y0, y1)
                                        : dots[static_cast<std::size_t>(y0) * picture.width + x0];
  }
}

void ScaledImage::Update(const platform::IndexedPicture& picture, int width, int height,
                         int cellHeight, std::vector<ImageRect>* changed) {
  changed->clear();
  // The size check also keeps the row comparisons below within the dots. Clearing known_ makes the
  // next usable picture come out whole, since the last image no longer counts as current.
  if (width <= 0 || height <= 0 || picture.width <= 0 || picture.height <= 0 ||
      picture.dots.size() != static_cast<std::size_t>(picture.width) * picture.height) {
    known_ = false;
    return;
  }
  // At 0 the loop over cell rows below would never advance.
  cellHeight = std::max(1, cellHeight);
  // The palette counts because the same indices would then stand for other colours, which a
  // comparison of dots can't see.
  const bool whole = !known_ || width != width_ || height != height_ ||
                     picture.width != pictureWidth_ || picture.height != pictureHeight_ ||
                     std::memcmp(picture.palette, palette_, sizeof palette_) != 0;
  // The picture's rows that changed, and how many dots of each colour.
  std::vector<bool> rowChanged(static_cast<std::size_t>(picture.height), whole);
  if (whole) {
    known_ = true;
    width_ = width;
    height_ = height;
    pictureWidth_ = picture.width;
    pictureHeight_ = picture.height;
    std::memcpy(palette_, picture.palette, sizeof palette_);
    pictureDots_ = picture.dots;
    counts_.fill(0);
    for (uint8_t dot : pictureDots_) ++counts_[dot];
    columnSpans_.resize(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) columnSpans_[x] = Span(x, picture.width, width);
    rowSpans_.resize(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) rowSpans_[y] = Span(y, picture.height, height);
    dots_.assign(static_cast<std::size_t>(width) * height, 0);
  } else {
    for (int y = 0; y < picture.height; ++y) {
      const std::size_t from = static_cast<std::size_t>(y) * picture.width;
      if (std::memcmp(&pictureDots_[from], &picture.dots[from], picture.width) == 0) continue;
      for (int x = 0; x < picture.width; ++x) {
        // The counts follow the difference between the old row and the new, so this has to run
        // before the copy overwrites the old one.
        --counts_[pictureDots_[from + x]];
        ++counts_[picture.dots[from + x]];
      }
      std::copy_n(&picture.dots[from], picture.width, &pictureDots_[from]);
      rowChanged[y] = true;
    }
  }
  // A new ground changes how every patch reads.
  const auto ground =
      static_cast<uint8_t>(std::max_element(counts_.begin(), counts_.end()) - counts_.begin());
  // On a tie the lowest index is the ground. A new ground rescales all rows but leaves `whole`
  // false, so only pixels that really come out different are reported.
  const bool allRows = whole || ground != ground_;
  ground_ = ground;

  // The image's rows scaled again where their dots changed, and what came
  // out different.
  std::vector<uint8_t> row(static_cast<std::size_t>(width));
  // Each entry is a half-open range of changed columns; {width, 0} is empty, as its start is not
  // below its end.
  std::vector<std::array<int, 2>> changes(static_cast<std::size_t>(height), {width, 0});
  for (int y = 0; y < height; ++y) {
    const auto [y0, y1] = rowSpans_[y];
    bool dirty = allRows;
    for (int s = y0; s < y1 && !dirty; ++s) dirty = rowChanged[s];
    if (!dirty) continue;
    ScaleRow(picture, y, row.data());
    uint8_t* image = &dots_[static_cast<std::size_t>(y) * width];
    // After a whole update the stored image is only zeros, so comparing with it would miss pixels
    // of index 0; the full row is taken instead.
    int first = 0;
    while (first < width && (!whole && row[first] == image[first])) ++first;
    if (first == width) continue;
    int last = width - 1;
    while (last > first && !whole && row[last] == image[last]) --last;
    std::copy(row.begin() + first, row.begin() + last + 1, image + first);
    changes[y] = {first, last + 1};
  }
  // One rectangle for each run of cell rows with changes.
  for (int top = 0; top < height;) {
    const int end = std::min(height, top + cellHeight);
    bool any = false;
    for (int y = top; y < end && !any; ++y) any = changes[y][0] < changes[y][1];
    if (!any) {
      top = end;
      continue;
    }
    // Neighbouring cell rows with changes join into one run. With cells 20 high, changes in rows
    // 10 and 30 give one rectangle with y 10 and height 21; rows 10 and 400 give two.
    int bottom = end;
    while (bottom < height) {
      const int next = std::min(height, bottom + cellHeight);
      bool more = false;
      for (int y = bottom; y < next && !more; ++y) more = changes[y][0] < changes[y][1];
      if (!more) break;
      bottom = next;
    }
    ImageRect rect;
    // These start inverted so that the first changed row replaces them; the run holds at least
    // one.
    int left = width, right = 0, firstRow = bottom, lastRow = top;
    for (int y = top; y < bottom; ++y) {
      if (changes[y][0] >= changes[y][1]) continue;
      left = std::min(left, changes[y][0]);
      right = std::max(right, changes[y][1]);
      firstRow = std::min(firstRow, y);
      lastRow = std::max(lastRow, y);
    }
    rect.x = left;
    rect.y = firstRow;
    rect.width = right - left;
    rect.height = lastRow + 1 - firstRow;
    changed->push_back(rect);
    top = bottom;
  }
}

std::vector<ImageRect> CellRects(const std::vector<ImageRect>& changed, int cellWidth,
                                 int cellHeight, int band, int imageHeight) {
  std::vector<ImageRect> rects;
  cellWidth = std::max(1, cellWidth);
  cellHeight = std::max(1, cellHeight);
  band = std::max(1, band);
  for (const ImageRect& c : changed) {
    ImageRect rect;
    // Moving the corner up and left to the cell's start widens the rectangle, while its right edge
    // stays: x 23, width 4 in cells of 10 becomes x 20, width 7.
    rect.x = c.x / cellWidth * cellWidth;
    rect.y = c.y / cellHeight * cellHeight;
    rect.width = c.x + c.width - rect.x;
    // Rounded up to whole bands from the cell's top: y 45, height 3 with cells of 20 and bands of
    // 6 starts at 40 and needs 8 rows, so 2 bands, 12 rows.
    const int bands = (c.y + c.height - rect.y + band - 1) / band;
    rect.height = std::min(band * bands, imageHeight - rect.y);
    // One that reaches the next one's start takes it in.
    if (!rects.empty() && rect.y < rects.back().y + rects.back().height) {
      // Only the last rectangle is looked at, which relies on the input running from top to
      // bottom, as Update gives it. The height is rounded again because the bands now count from
      // the joined rectangle's top.
      ImageRect& last = rects.back();
      const int right = std::max(last.x + last.width, rect.x + rect.width);
      last.x = std::min(last.x, rect.x);
      last.width = right - last.x;
      const int bottomBands = (rect.y + rect.height - last.y + band - 1) / band;
      last.height = std::min(band * bottomBands, imageHeight - last.y);
      continue;
    }
    rects.push_back(rect);
  }
  return rects;
}

}  // namespace host
