/*
 * Acts on and inspects another client's windows through Xlib. The free functions open a connection
 * for each call and pass their requests to Succeeds, which turns X errors, reported late and
 * through a callback, into a false result. ServerGrab and MapWatch instead keep one connection for
 * as long as the object lives, outside that error handling. The error flag and Xlib's error
 * handler belong to the whole process, so calls from several threads must not overlap.
 */
#include "tests/x_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kurvo_tests {
namespace {

bool failed = false;

// Stands in for Xlib's default handler, which would print the error and end the test process.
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
  // Requests without a reply, such as XDestroyWindow, can fail unnoticed until a round trip. This
  // one brings their errors in while NoteFailure is still installed and before the flag is read.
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
    // With an empty event mask the server delivers the event to the client that created the
    // window. True means it was sent, not that the window has closed.
    return XSendEvent(x, window, False, NoEventMask, &event) != 0;
  });
}

bool DestroyWindow(const std::string& display, unsigned long window) {
  return Succeeds(display, [&](Display* x) {
    XDestroyWindow(x, window);
    return true;
  });
}

bool WindowManagerRuns(const std::string& display) {
  return Succeeds(display, [&](Display* x) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
    // A missing property also returns Success, but with no items, so the item count decides.
    const bool found = XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &items, &after, &data) == Success &&
                       items == 1;
    if (data != nullptr) XFree(data);
    return found;
  });
}

// While the grab is held, this file's other functions would wait too, as they use connections of
// their own; calling them from the holding thread would block it.
ServerGrab::ServerGrab(const std::string& display) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return;
  XGrabServer(x);
  // Sends the buffered grab and waits, so that it is in force when the constructor returns.
  XSync(x, False);
  display_ = x;
}

ServerGrab::~ServerGrab() {
  if (display_ == nullptr) return;
  Display* x = static_cast<Display*>(display_);
  XUngrabServer(x);
  XCloseDisplay(x);
}

bool WindowShowsPicture(const std::string& display, unsigned long window) {
  return Succeeds(display, [&](Display* x) {
    XWindowAttributes attributes;
    // XGetImage fails with an error on a window that is not viewable, so the state is checked
    // first.
    if (XGetWindowAttributes(x, window, &attributes) == 0 || attributes.map_state != IsViewable) {
      return false;
    }
    XImage* image =
        XGetImage(x, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    bool drawn = false;
    // Samples every fourth pixel both ways, so 800x600 takes at most 30000 looks; the first
    // nonzero pixel ends both loops.
    for (int row = 0; row < image->height && !drawn; row += 4) {
      for (int column = 0; column < image->width && !drawn; column += 4) {
        drawn = XGetPixel(image, column, row) != 0;
      }
    }
    XDestroyImage(image);
    return drawn;
  });
}

std::string WindowTitle(const std::string& display, unsigned long window) {
  std::string title;
  // The result is not needed: a failed request leaves the title empty.
  Succeeds(display, [&](Display* x) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    const Atom netWmName = XInternAtom(x, "_NET_WM_NAME", False);
    // The length counts 32-bit units, so at most 4096 bytes of title are read.
    if (XGetWindowProperty(x, window, netWmName, 0, 1024, False, AnyPropertyType, &type, &format,
                           &items, &left, &data) == Success &&
        data != nullptr && format == 8) {
      title.assign(reinterpret_cast<char*>(data), items);
    }
    if (data != nullptr) XFree(data);
    if (title.empty()) {
      char* name = nullptr;
      if (XFetchName(x, window, &name) != 0 && name != nullptr) {
        title = name;
        XFree(name);
      }
    }
    return true;
  });
  return title;
}

bool ReadWindowIcon(const std::string& display, unsigned long window, WindowIconPicture* icon) {
  *icon = {};
  return Succeeds(display, [&](Display* x) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    const Atom netWmIcon = XInternAtom(x, "_NET_WM_ICON", False);
    const bool got = XGetWindowProperty(x, window, netWmIcon, 0, 1L << 20, False, XA_CARDINAL,
                                        &type, &format, &items, &left, &data) == Success &&
                     data != nullptr && format == 32 && items >= 2;
    if (got) {
      // Format 32 comes as longs: width, height, then ARGB pixels.
      const long* values = reinterpret_cast<const long*>(data);
      const unsigned long width = static_cast<unsigned long>(values[0]);
      const unsigned long height = static_cast<unsigned long>(values[1]);
      // The pixels must all have arrived: a 16x16 picture needs 256 values after the two sizes, so
      // at least 258 items.
      if (width > 0 && height > 0 && width * height <= items - 2) {
        icon->width = static_cast<int>(width);
        icon->height = static_cast<int>(height);
        for (unsigned long i = 0; i < width * height; ++i) {
          icon->pixels.push_back(static_cast<uint32_t>(values[2 + i]) & 0xFFFFFFu);
        }
      }
    }
    if (data != nullptr) XFree(data);
    // The width stays 0 unless a whole picture was copied.
    return icon->width > 0;
  });
}

struct MapWatch::Connection {
  Display* x = nullptr;
};

MapWatch::MapWatch(const std::string& display) : connection_(new Connection) {
  connection_->x = XOpenDisplay(display.c_str());
  if (connection_->x == nullptr) return;
  // On the root window this mask reports the mapping of its direct children only.
  XSelectInput(connection_->x, DefaultRootWindow(connection_->x), SubstructureNotifyMask);
  XSync(connection_->x, False);
}

MapWatch::~MapWatch() {
  if (connection_->x != nullptr) XCloseDisplay(connection_->x);
}

bool MapWatch::watching() const { return connection_->x != nullptr; }

int MapWatch::TopLevelMaps() {
  Display* x = connection_->x;
  if (x == nullptr) return -1;
  // Brings in the events the server has already sent; False keeps them queued for the loop below.
  XSync(x, False);
  while (XPending(x) > 0) {
    XEvent event;
    XNextEvent(x, &event);
    // The count runs on from call to call: after one map, two calls in a row both return 1.
    if (event.type == MapNotify && !event.xmap.override_redirect) ++maps_;
  }
  return maps_;
}

}  // namespace kurvo_tests
