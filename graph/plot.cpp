#include "graph/plot.h"

#include <algorithm>
#include <string>

#include "display/draw.h"
#include "display/key_event.h"
#include "display/video_modes.h"
#include "editor/editor.h"
#include "function/evaluator.h"
#include "platform/text_console.h"

namespace kurvo {

PlotEvaluator plotEvaluator = EvaluateFunction;

void ResetPlotEvaluator() { plotEvaluator = EvaluateFunction; }

namespace {

using platform::Real;

constexpr std::string_view kPlottingNotice = "Plotting . . .   ";
constexpr std::string_view kErrorNotice = "             Error in Function . . . Hit any Key";

std::string PaddedWithBlanks(std::string_view text) {
  return std::string(text) + std::string(80, ' ');
}

struct Point {
  int16_t column = 0;
  int16_t row = 0;
  // (0, 0) stands for "none yet"; a point on column 0 or row 0 is not
  // joined to either.
  bool present() const { return column != 0 && row != 0; }
};

struct Factors {
  Real xPerPixel;
  Real xStart;
  Real yBase;
  Real yPerUnit;
};

Factors WorkOutFactors(int16_t scaleValue) {
  Factors f;
  f.xPerPixel = Real(scaleValue) / Real(10 * geometry.xTickSpacing);
  f.xStart = Real(-geometry.originX) * f.xPerPixel;
  f.yBase = Real(geometry.originY);
  f.yPerUnit = Real(10 * geometry.yTickSpacing) / Real(scaleValue);
  return f;
}

Real RawRow(const Factors& f, int column) {
  const Real x = Real(column) * f.xPerPixel + f.xStart;
  const Real v = plotEvaluator(compiledFunction.head, x);
  return f.yBase - v * f.yPerUnit;
}

// Plots one point of a half if its raw row is on screen (|y| below
// pixelHeight, so above-the-top rows count) and joins it to the half's
// previous point. Returns false for a dropped point.
bool PlotPoint(int16_t column, Real rawRow, Point& previous, bool on, int16_t& row) {
  if (!(platform::Abs(rawRow) < Real(geometry.pixelHeight))) return false;
  int32_t rounded = 0;
  platform::RoundInto(rawRow, INT16_MIN, INT16_MAX, &rounded);
  row = static_cast<int16_t>(rounded);
  PutPixel(column, row, on);
  if (previous.present()) DrawLine(previous.column, previous.row, column, row, on);
  previous = Point{column, row};
  return true;
}

// A text without x: a horizontal line at F(-1) left of the y axis and at
// F(1) right of it. A row that does not fit a 16-bit integer draws nothing.
void PlotConstant(const Factors& f, int16_t left, int16_t right, bool on) {
  int32_t row = 0;
  Real v = plotEvaluator(compiledFunction.head, Real(-1));
  if (platform::RoundInto(f.yBase - v * f.yPerUnit, INT16_MIN, INT16_MAX, &row)) {
    DrawLine(left, static_cast<int16_t>(row), geometry.originX, static_cast<int16_t>(row), on);
  }
  v = plotEvaluator(compiledFunction.head, Real(1));
  if (platform::RoundInto(f.yBase - v * f.yPerUnit, INT16_MIN, INT16_MAX, &row)) {
    DrawLine(geometry.originX, static_cast<int16_t>(row), right, static_cast<int16_t>(row), on);
  }
}

void ShowCompileError(FunctionText& text) {
  const auto bottomRow = static_cast<int16_t>(geometry.textRows);
  SetTextCursor(10, bottomRow);
  DrawText(PaddedWithBlanks(kErrorNotice));
  keyEvent.character = platform::ReadKey();
  SetTextCursor(10, bottomRow);
  DrawText(PaddedWithBlanks(text.view()));
  int16_t column = static_cast<int16_t>(std::min(textPosition + 9, 78));
  EditFunction(text, textPosition, column);
}

}  // namespace

void PlotFunction(FunctionText& text, int16_t scaleValue, int16_t left, int16_t right, bool on) {
  const Factors f = WorkOutFactors(scaleValue);
  int16_t lastRow = geometry.originY;
  Point previousRight;
  Point previousLeft;

  CompileFunction(text.view());
  if (!compileOk) {
    ShowCompileError(text);
    return;
  }
  SetTextCursor(1, 1);
  DrawText(PaddedWithBlanks(kPlottingNotice));
  if (!usesX) {
    PlotConstant(f, left, right, on);
    return;
  }

  const int pixelHeight = geometry.pixelHeight;
  for (int c = geometry.originX; c <= right; ++c) {
    // lastRow reaches pixelHeight only when a right-hand point rounded onto
    // the row just below the screen; until one comes back, only every tenth
    // column is worked out.
    if (!(lastRow < pixelHeight || c % 10 == 0)) continue;
    const int m = 2 * geometry.originX - c;
    // Both halves are worked out before either is drawn.
    const Real yR = RawRow(f, c);
    const Real yL = RawRow(f, m);
    int16_t row = 0;
    if (PlotPoint(static_cast<int16_t>(c), yR, previousRight, on, row)) lastRow = row;
    PlotPoint(static_cast<int16_t>(m), yL, previousLeft, on, row);
  }
}

}  // namespace kurvo
