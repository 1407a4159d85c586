#include "host/printer/printer_render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace host {
namespace {

// Needles are 1/72 inch apart; a dot is a little wider than that so that
// the dots of neighbouring needles touch, as they do on paper.
constexpr int32_t kNeedlePitch216 = 3;
constexpr double kDotRadius = 2.0;  // pixels at 240 dpi: a dot of 1/60 inch
// A dot sits in the middle of its 1/120-inch column.
constexpr double kColumnCentre = 1.0;
constexpr int kStampSize = 6;  // covers the dot at any sub-pixel row
constexpr int kSubsamples = 8;

double PixelsFrom216(int32_t y216) { return y216 * 10.0 / 9.0; }

// How much of each pixel a dot covers (0 to 255), in a window whose top left
// is (x240 - 1, floor(y216 * 10 / 9)); the window's fraction of a pixel row
// depends only on y216 mod 9.
struct Stamp {
  std::array<std::array<uint8_t, kStampSize>, kStampSize> cover{};
};

Stamp MakeStamp(int ninths) {
  Stamp stamp;
  double cx = kDotRadius;
  double cy = ninths / 9.0 + kDotRadius;
  for (int row = 0; row < kStampSize; ++row) {
    for (int col = 0; col < kStampSize; ++col) {
      int inside = 0;
      for (int sy = 0; sy < kSubsamples; ++sy) {
        for (int sx = 0; sx < kSubsamples; ++sx) {
          double px = col + (sx + 0.5) / kSubsamples - cx;
          double py = row + (sy + 0.5) / kSubsamples - cy;
          if (px * px + py * py <= kDotRadius * kDotRadius) ++inside;
        }
      }
      stamp.cover[row][col] = static_cast<uint8_t>((inside * 255 + kSubsamples * kSubsamples / 2) /
                                                   (kSubsamples * kSubsamples));
    }
  }
  return stamp;
}

std::string ByteName(uint8_t byte) {
  char text[32];
  if (byte >= 0x20 && byte < 0x7F) {
    std::snprintf(text, sizeof text, "%02Xh ('%c')", byte, byte);
  } else {
    std::snprintf(text, sizeof text, "%02Xh", byte);
  }
  return text;
}

}  // namespace

double DotCentreX(const PrinterDot& dot) { return dot.x240 + kColumnCentre; }
double DotCentreY(const PrinterDot& dot) { return PixelsFrom216(dot.y216) + kDotRadius; }

PngImage DrawPrinterPage(const std::vector<PrinterDot>& dots, int32_t paperEnd216) {
  constexpr int kWidth = PrinterRenderer::kPaperWidth;
  double bottom = std::max(PixelsFrom216(paperEnd216), double{PrinterRenderer::kDotsPerInch});
  for (const PrinterDot& dot : dots) bottom = std::max(bottom, DotCentreY(dot) + kDotRadius);
  int height = static_cast<int>(std::ceil(bottom));

  std::array<Stamp, 9> stamps;
  for (int n = 0; n < 9; ++n) stamps[n] = MakeStamp(n);

  // Ink, 0 for none; overlapping dots cover what the other left bare.
  std::vector<uint8_t> ink(static_cast<std::size_t>(kWidth) * height, 0);
  for (const PrinterDot& dot : dots) {
    const Stamp& stamp = stamps[(dot.y216 * 10) % 9];
    int top = (dot.y216 * 10) / 9;
    int left = dot.x240 + static_cast<int>(kColumnCentre - kDotRadius);
    for (int row = 0; row < kStampSize && top + row < height; ++row) {
      for (int col = 0; col < kStampSize; ++col) {
        unsigned cover = stamp.cover[row][col];
        int x = left + col;
        if (cover == 0 || x < 0 || x >= kWidth) continue;
        uint8_t& pixel = ink[static_cast<std::size_t>(top + row) * kWidth + x];
        pixel = static_cast<uint8_t>(255 - (255 - pixel) * (255 - cover) / 255);
      }
    }
  }

  PngImage page;
  page.width = kWidth;
  page.height = height;
  page.channels = 1;
  page.dotsPerInch = PrinterRenderer::kDotsPerInch;
  page.pixels.resize(ink.size());
  std::transform(ink.begin(), ink.end(), page.pixels.begin(),
                 [](uint8_t i) { return static_cast<uint8_t>(255 - i); });
  return page;
}

PrinterRenderer::PrinterRenderer(PageHandler onPage, ProblemHandler onProblem)
    : onPage_(std::move(onPage)), onProblem_(std::move(onProblem)) {}

void PrinterRenderer::Feed(const uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i, ++offset_) Byte(data[i]);
}

void PrinterRenderer::Finish() {
  if (!command_.empty() || imageColumnsLeft_ > 0) {
    uint8_t name = command_.size() >= 2 ? command_[1] : imageCommand_;
    onProblem_(commandOffset_, command_.size() == 1 ? "ESC at the end of the stream"
                                                    : "ESC " + ByteName(name) +
                                                          " cut short by the end of the stream");
    command_.clear();
    imageColumnsLeft_ = 0;
  }
  if (pageTouched_) EndPage();
}

void PrinterRenderer::Byte(uint8_t byte) {
  pageTouched_ = true;
  if (imageColumnsLeft_ > 0) {
    if (x240_ < kPaperWidth) {
      for (int needle = 0; needle < 8; ++needle) {
        if (byte & (0x80 >> needle)) dots_.push_back({x240_, y216_ + needle * kNeedlePitch216});
      }
    }
    x240_ += imageStep240_;
    --imageColumnsLeft_;
    return;
  }
  if (!command_.empty()) {
    command_.push_back(byte);
    Command();
    return;
  }
  switch (byte) {
    case 0x1B:
      command_.push_back(byte);
      commandOffset_ = offset_;
      return;
    case 0x0D:
      x240_ = 0;
      return;
    case 0x0A:
      y216_ += lineSpacing216_;
      // Fan-fold paper: what is fed past the end of a sheet goes on on the
      // next one, so that no stream makes a page longer than a sheet.
      if (y216_ >= kSheetLength216) {
        const int32_t intoNextSheet = y216_ - kSheetLength216;
        const int32_t head = x240_;
        y216_ = kSheetLength216;
        EndPage();
        y216_ = intoNextSheet;
        x240_ = head;
      }
      return;
    case 0x0C:
      EndPage();
      return;
    default:
      onProblem_(offset_, "byte " + ByteName(byte) + " not understood");
  }
}

// Called with each byte of an ESC sequence; acts once it is complete.
void PrinterRenderer::Command() {
  uint8_t name = command_[1];
  std::size_t length = command_.size();
  switch (name) {
    case '3':
    case 'A':
      if (length < 3) return;
      lineSpacing216_ = name == '3' ? command_[2] : command_[2] * kNeedlePitch216;
      break;
    case '2':
      lineSpacing216_ = 36;
      break;
    case '@':
      lineSpacing216_ = 36;
      x240_ = 0;
      break;
    case 0x02:
      command_.clear();
      lineSpacing216_ = 36;
      EndPage();
      return;
    case 'K':
    case 'L':
    case 'Y':
    case 'Z':
      if (length < 4) return;
      imageCommand_ = name;
      imageColumnsLeft_ = command_[2] + 256 * command_[3];
      imageStep240_ = name == 'K' ? 4 : name == 'Z' ? 1 : 2;
      break;
    default:
      onProblem_(commandOffset_, "ESC " + ByteName(name) + " not understood");
      break;
  }
  command_.clear();
}

void PrinterRenderer::EndPage() {
  onPage_(DrawPrinterPage(dots_, y216_));
  dots_.clear();
  x240_ = 0;
  y216_ = 0;
  pageTouched_ = false;
}

}  // namespace host
