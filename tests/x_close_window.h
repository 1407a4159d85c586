// Closing a window as a window manager does: the WM_DELETE_WINDOW message.
// Apart from the tests, so that Xlib's macros meet no other header.
#pragma once

#include <string>

namespace kurvo_tests {

bool SendDeleteWindow(const std::string& display, unsigned long window);

}  // namespace kurvo_tests
