#include "host/terminal/terminal_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace host {
namespace {

constexpr int kGlyphSize = 8;
// What a text row or column costs when it cannot land on cells of its own:
// more than any evening out of the edges.
constexpr double kLostBand = 1e9;

std::vector<int> EvenEdges(int pixels, int cells) {
  std::vector<int> edges(cells + 1);
  for (int j = 0; j <= cells; ++j) {
    edges[j] = static_cast<int>(static_cast<long long>(j) * pixels / cells);
  }
  return edges;
}

std::vector<int> Split(int pixels, int cells, const std::vector<int>& bands, SplitMemo* memo) {
  if (memo == nullptr) return SplitAxis(pixels, cells, bands, kGlyphSize);
  if (memo->pixels != pixels || memo->cells != cells || memo->bandStarts != bands) {
    memo->pixels = pixels;
    memo->cells = cells;
    memo->bandStarts = bands;
    memo->edges = SplitAxis(pixels, cells, bands, kGlyphSize);
  }
  return memo->edges;
}

}  // namespace

std::vector<int> SplitAxis(int pixels, int cells, const std::vector<int>& bandStarts,
                           int bandLength) {
  cells = std::clamp(cells, 1, std::max(1, pixels));
  if (bandStarts.empty() || pixels <= 1) return EvenEdges(pixels, cells);

  // cut[y]: an edge at y splits a band. startsBelow[y]: bands starting
  // before y.
  std::vector<bool> cut(pixels + 1, false);
  std::vector<int> startsBelow(pixels + 2, 0);
  for (int start : bandStarts) {
    for (int y = start + 1; y < start + bandLength && y <= pixels; ++y) cut[y] = true;
    if (start >= 0 && start <= pixels) ++startsBelow[start + 1];
  }
  for (int y = 1; y <= pixels + 1; ++y) startsBelow[y] += startsBelow[y - 1];
  // Bands wholly in [a, b).
  auto bandsIn = [&](int a, int b) {
    const int lastStart = b - bandLength;
    return lastStart < a ? 0 : startsBelow[lastStart + 1] - startsBelow[a];
  };

  // A cell is at most a few shares wide: room enough to step around bands
  // and to give the pixels between text columns to the cells beside them.
  const double share = static_cast<double>(pixels) / cells;
  const int widest = static_cast<int>(std::ceil(4 * share)) + bandLength;

  // cost[j * (pixels + 1) + y]: the least cost of edges 0..j with edge j
  // at y; from[...]: where edge j - 1 then stands.
  constexpr double kNone = std::numeric_limits<double>::infinity();
  const std::size_t stride = static_cast<std::size_t>(pixels) + 1;
  std::vector<double> cost(stride * (cells + 1), kNone);
  std::vector<int> from(stride * (cells + 1), -1);
  cost[0] = 0.0;
  for (int j = 1; j <= cells; ++j) {
    const double ideal = j * share;
    // Edge j leaves at least one pixel for each cell after it; the last
    // edge is the picture's end.
    const int highest = pixels - (cells - j);
    const int lowest = j == cells ? pixels : j;
    for (int p = j - 1; p < highest; ++p) {
      const double before = cost[(j - 1) * stride + p];
      if (before == kNone) continue;
      for (int y = std::max(p + 1, lowest); y <= std::min(highest, p + widest); ++y) {
        const double total = before + (y - ideal) * (y - ideal) + (cut[y] ? kLostBand : 0.0) +
                             kLostBand * std::max(0, bandsIn(p, y) - 1);
        double& best = cost[j * stride + y];
        if (total < best) {
          best = total;
          from[j * stride + y] = p;
        }
      }
    }
  }
  if (cost[cells * stride + pixels] == kNone) return EvenEdges(pixels, cells);
  std::vector<int> edges(cells + 1);
  edges[cells] = pixels;
  for (int j = cells; j > 0; --j) edges[j - 1] = from[j * stride + edges[j]];
  return edges;
}

CellBox FitCellBox(int columns, int rows) {
  // Terminal cells are about twice as tall as wide: 4:3 is w : 2h = 4 : 3,
  // h = 3w/8.
  CellBox box;
  box.columns = std::max(1, std::min(columns, rows * 8 / 3));
  box.rows = std::max(1, std::min(rows, (box.columns * 3 + 4) / 8));
  return box;
}

TerminalLayout LayOutGraphics(const GlyphGrid& glyphs, int width, int height, int columns, int rows,
                              SplitMemo* columnMemo, SplitMemo* rowMemo) {
  TerminalLayout layout;
  std::vector<int> columnBands;
  std::vector<int> rowBands;
  for (int c = 0; c < glyphs.columns; ++c) {
    for (int r = 0; r < glyphs.rows; ++r) {
      if (glyphs.at(c, r).isText) {
        columnBands.push_back(c * kGlyphSize);
        break;
      }
    }
  }
  for (int r = 0; r < glyphs.rows; ++r) {
    for (int c = 0; c < glyphs.columns; ++c) {
      if (glyphs.at(c, r).isText) {
        rowBands.push_back(r * glyphs.cellHeight);
        break;
      }
    }
  }

  CellBox box;
  if (columnBands.empty()) {
    box = FitCellBox(columns, rows);
  } else {
    box.columns = std::min(columns, glyphs.columns);
    box.rows = std::min({rows, (box.columns * 3 + 4) / 8, height / kGlyphSize});
  }
  box.columns = std::clamp(box.columns, 1, std::max(1, width));
  box.rows = std::clamp(box.rows, 1, std::max(1, height));
  layout.left = (columns - box.columns) / 2;
  layout.top = (rows - box.rows) / 2;
  // Narrower than the text, the columns are split evenly and the texts laid
  // on them word by word; as wide, a column of 8 dots is a character column.
  if (box.columns < glyphs.columns || width == box.columns * kGlyphSize) {
    layout.xEdges = EvenEdges(width, box.columns);
  } else {
    layout.xEdges = Split(width, box.columns, columnBands, columnMemo);
  }
  layout.yEdges = Split(height, box.rows, rowBands, rowMemo);
  return layout;
}

}  // namespace host
