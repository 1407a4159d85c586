#include "tests/x_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kurvo_tests {
namespace {

bool failed = false;

int NoteFailure(Display*, XErrorEvent*) {
  failed = true;
  return 0;
}

// Makes the requests on a connection of its own; false when they say so
// or the X server answered one of them with an error (a window gone, or
// not mapped).
template <typename Requests>
bool Succeeds(const std::string& display, Requests requests) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return false;
  failed = false;
  XErrorHandler earlier = XSetErrorHandler(NoteFailure);
  const bool result = requests(x);
  XSync(x, False);
  XSetErrorHandler(earlier);
  XCloseDisplay(x);
  return result && !failed;
}

}  // namespace

bool SendDeleteWindow(const std::string& display, unsigned long window) {
  return Succeeds(display, [&](Display* x) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    return XSendEvent(x, window, False, NoEventMask, &event) != 0;
  });
}

bool DestroyWindow(const std::string& display, unsigned long window) {
  return Succeeds(display, [&](Display* x) {
    XDestroyWindow(x, window);
    return true;
  });
}

bool WindowShowsPicture(const std::string& display, unsigned long window) {
  return Succeeds(display, [&](Display* x) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x, window, &attributes) == 0 || attributes.map_state != IsViewable) {
      return false;
    }
    XImage* image =
        XGetImage(x, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    bool drawn = false;
    for (int row = 0; row < image->height && !drawn; row += 4) {
      for (int column = 0; column < image->width && !drawn; column += 4) {
        drawn = XGetPixel(image, column, row) != 0;
      }
    }
    XDestroyImage(image);
    return drawn;
  });
}

}  // namespace kurvo_tests
