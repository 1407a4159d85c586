// Which part of the screen a picture of it shows: the whole screen, or only
// the graph, without the program's status line at the top and its function
// line at the bottom (--crop graph), for a curve that goes into a document.
#pragma once

namespace host {

enum class ScreenCrop { kScreen, kGraph };

}  // namespace host
