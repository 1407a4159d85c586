// What the window tests do to and learn of a window as other X clients
// do: close it as a window manager does (the WM_DELETE_WINDOW message),
// destroy it, look whether it shows a picture. Apart from the tests, so
// that Xlib's macros meet no other header.
#pragma once

#include <string>

namespace kurvo_tests {

bool SendDeleteWindow(const std::string& display, unsigned long window);
// True when the X server has destroyed the window.
bool DestroyWindow(const std::string& display, unsigned long window);
// True when the window is mapped and something not black has been drawn
// in it.
bool WindowShowsPicture(const std::string& display, unsigned long window);

}  // namespace kurvo_tests
