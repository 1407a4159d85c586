// A message in a small X11 window of its own, for a failure that a person
// would otherwise never see: kurvo started from a desktop's menu, whose
// error stream nobody reads, that cannot open its window (SDL 2 missing, or
// failing). It needs nothing but Xlib, opened at run time as SDL would.
#pragma once

#include <string>

namespace host {

// Shows the text (lines broken at blanks to fit) under the title, and
// returns when the person closes the window or presses a key or a mouse
// button in it, or another client destroys it. False, at once, when no X
// display can be opened (no DISPLAY, no Xlib, no font).
bool ShowX11Message(const std::string& title, const std::string& text);

}  // namespace host
