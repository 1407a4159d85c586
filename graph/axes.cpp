/*
 * Draws the frame around a plot and carries out the two commands that start the screen afresh.
 * DrawAxes does all the drawing from the shared screen geometry, and DrawStandardAxes gives it the
 * usual plotting area and the current scale. SelectScale and ClearPlot both re-enter the graphics
 * mode first and draw the frame second, because entering the mode wipes the screen. SelectScale
 * must also store the new scale before it draws, or the labels would show the old one.
 */
#include "graph/axes.h"

#include <string>

#include "display/draw.h"
#include "display/key_event.h"
#include "display/video_modes.h"
#include "editor/editor.h"
#include "editor/function_text.h"
#include "function/scale.h"
#include "platform/real.h"

namespace kurvo {

namespace {

constexpr std::string_view kScalePrompt = "Select Scale Magnitude (0..4):";
const std::string kBlanks(80, ' ');

// The label of a tick that lies `distance` pixels from the origin, where
// `labelSpacing` pixels stand for `scaleValue` units. The quotient is whole
// at every labelled tick.
std::string TickLabel(int distance, int labelSpacing, int16_t scaleValue) {
  // With 160 pixels to a label at Scale 10, distance -160 gives -1 * 10, the label "-10".
  const platform::Real value =
      platform::Real(distance) / platform::Real(labelSpacing) * platform::Real(scaleValue);
  return platform::IntToText(static_cast<int16_t>(platform::Trunc(value)));
}

int TextLength(const std::string& text) { return static_cast<int>(text.size()); }

}  // namespace

void DrawAxes(int16_t scaleValue, int16_t left, int16_t right, int16_t top, int16_t bottom,
              bool on) {
  const int originX = geometry.originX;
  const int originY = geometry.originY;
  const int xTick = geometry.xTickSpacing;
  const int yTick = geometry.yTickSpacing;
  const int leftMargin = geometry.leftMargin;

  for (int x = left; x <= right; ++x) {
    if (x % 4 == 0) PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(originY), on);
  }

  const auto bottomLine = [&](int x, int length) {
    DrawLine(static_cast<int16_t>(x), bottom, static_cast<int16_t>(x),
             static_cast<int16_t>(bottom + length), on);
  };
  // Offsets left of the origin are negative, but a remainder of zero marks a tick on either side.
  for (int x = left; x <= right; ++x) {
    const int t = x - originX;
    if (t % xTick != 0) continue;
    // A tenth tick is also a fifth one, so the shorter line is drawn over it again and the longer
    // length stays.
    if (t % (10 * xTick) == 0) bottomLine(x, 5);
    if (t % (5 * xTick) == 0) {
      bottomLine(x, 3);
    } else {
      bottomLine(x, 2);
    }
  }

  for (int x = left; x <= right; ++x) {
    const int t = x - originX;
    if (t % (10 * xTick) != 0) continue;
    const std::string text = TickLabel(t, 10 * xTick, scaleValue);
    // Text cells are 8 pixels wide, so 4 pixels per character centres the label: "-10" at x = 196
    // starts in column (196 - 12) / 8 + 1 = 24.
    SetTextCursor(static_cast<int16_t>((x - 4 * TextLength(text)) / 8 + 1),
                  static_cast<int16_t>(geometry.textRows - 1));
    DrawText(text);
  }

  for (int y = top; y <= bottom; ++y) {
    if (y % 2 == 0) PutPixel(static_cast<int16_t>(originX), static_cast<int16_t>(y), on);
  }

  const auto leftLine = [&](int y, int length) {
    DrawLine(static_cast<int16_t>(leftMargin - length), static_cast<int16_t>(y),
             static_cast<int16_t>(leftMargin), static_cast<int16_t>(y), on);
  };
  for (int y = top; y <= bottom; ++y) {
    // Rows count downwards, so the subtraction makes the labels above the origin positive.
    const int r = originY - y;
    if (r % yTick != 0) continue;
    if (r % (10 * yTick) == 0) {
      const std::string text = TickLabel(r, 10 * yTick, scaleValue);
      SetTextCursor(static_cast<int16_t>(leftMargin / 8 - (TextLength(text) + 1)),
                    static_cast<int16_t>(y / geometry.charHeight + 1));
      DrawText(text);
      leftLine(y, 8);
    }
    if (r % (5 * yTick) == 0) {
      leftLine(y, 5);
    } else {
      leftLine(y, 3);
    }
  }
}

void DrawStandardAxes() {
  DrawAxes(scale, static_cast<int16_t>(geometry.leftMargin),
           static_cast<int16_t>(geometry.pixelWidth - 10), 8,
           static_cast<int16_t>(geometry.pixelHeight - 3 * geometry.charHeight + 2), true);
}

void SelectScale() {
  SetTextCursor(1, 1);
  // The prompt fills columns 1 to 30, which puts the mark at column 31 right behind it; the blanks
  // cover older text on the row.
  DrawText(std::string(kScalePrompt) + kBlanks);
  do {
    WaitKeyWithMark(31, 1);
  } while (keyEvent.character < '0' || keyEvent.character > '4');
  const platform::Real m(keyEvent.character - '0');
  const platform::Real power = platform::Exp(m * platform::Ln(platform::Real(10)));
  // Exp and Ln may land just under the whole power; adding a half before cutting turns 99.9999
  // into 100, not 99.
  scale = static_cast<int16_t>(platform::Trunc(power + platform::Real(1) / platform::Real(2)));
  EnterGraphicsMode(geometry.mode);
  DrawStandardAxes();
}

void ClearPlot() {
  EnterGraphicsMode(geometry.mode);
  DrawStandardAxes();
  functionText.Clear();
  textPosition = 1;
}

}  // namespace kurvo
