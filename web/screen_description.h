// The screen told in words, for the page's text alternative and for what
// the page needs to know of the moment (whether the function line is being
// edited, whether any key goes on): the text the screen shows, row by row,
// what the program holds (its function text, Scale, last key), and how
// much of a graph is drawn. Reads the machine and the program without
// changing either, so the page may ask while the program sleeps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/state/state_dump.h"
#include "platform/scanout.h"

namespace web {

// What the program reports of itself (its part of the state dump) that the
// description needs.
struct ProgramFacts {
  std::string functionText;  // in the PC's character set, as it stands
  int scale = 10;
  bool graphicsActive = false;
  bool compileOk = false;
  int keyCharacter = 0;  // the last key the program read
  int keyScanCode = 0;
  // The graph's frame (geometry): where the axes are and what lies between.
  int leftMargin = 0;
  int pixelWidth = 0;
  int pixelHeight = 0;
  int charHeight = 0;
  int originX = 0;
  int originY = 0;
};

ProgramFacts ReadProgramFacts(const host::ProgramReport& report);

struct ScreenDescription {
  bool graphics = false;
  // Each row of character cells as UTF-8, blanks at its end left out; in a
  // graphics mode the cells that hold a glyph of the ROM font.
  std::vector<std::string> rows;
  // The dots of the graph's area that are neither its ground, nor the axes,
  // nor text: the plotted curves.
  int curveDots = 0;
};

ScreenDescription DescribeScreen(const platform::IndexedPicture& picture,
                                 const ProgramFacts& program);

// The description and the facts as one JSON object, for the page:
// {"graphics", "rows", "curveDots", "functionText", "scale", "compileOk",
// "keyCharacter", "keyScanCode"}.
std::string DescriptionJson(const ScreenDescription& screen, const ProgramFacts& program);

}  // namespace web
