// What the window tests do to and learn of a window as other X clients
// do: close it as a window manager does (the WM_DELETE_WINDOW message),
// destroy it, look whether it shows a picture. Apart from the tests, so
// that Xlib's macros meet no other header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kurvo_tests {

bool SendDeleteWindow(const std::string& display, unsigned long window);
// True when the X server has destroyed the window.
bool DestroyWindow(const std::string& display, unsigned long window);
// True when the window is mapped and something not black has been drawn
// in it.
bool WindowShowsPicture(const std::string& display, unsigned long window);
// The window's title as the desktop shows it (_NET_WM_NAME, else WM_NAME);
// empty when it has none or is gone.
std::string WindowTitle(const std::string& display, unsigned long window);

// The window's icon as the desktop takes it (_NET_WM_ICON): the first
// picture, one 0xRRGGBB value a pixel (alpha left out), rows top first.
struct WindowIconPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};
bool ReadWindowIcon(const std::string& display, unsigned long window, WindowIconPicture* icon);

// True once a window manager has said it runs (the root window's
// _NET_SUPPORTING_WM_CHECK, as EWMH window managers set it).
bool WindowManagerRuns(const std::string& display);

// While it stands, the X server serves this connection alone (XGrabServer):
// every other client's request waits.
class ServerGrab {
 public:
  explicit ServerGrab(const std::string& display);
  ~ServerGrab();
  ServerGrab(const ServerGrab&) = delete;
  ServerGrab& operator=(const ServerGrab&) = delete;
  bool held() const { return display_ != nullptr; }

 private:
  void* display_ = nullptr;
};

// Watches the screen for top-level windows being mapped (shown), from the
// moment it is made: every map, even of a window that is gone again by the
// time the watch is asked, is counted. Without a window manager (as on the
// tests' Xvfb) every top-level window is a child of the root window.
class MapWatch {
 public:
  explicit MapWatch(const std::string& display);
  ~MapWatch();
  MapWatch(const MapWatch&) = delete;
  MapWatch& operator=(const MapWatch&) = delete;

  bool watching() const;
  // The maps seen so far of windows that a window manager would manage
  // (not override-redirect ones such as menus).
  int TopLevelMaps();

 private:
  struct Connection;
  std::unique_ptr<Connection> connection_;
  int maps_ = 0;
};

}  // namespace kurvo_tests
