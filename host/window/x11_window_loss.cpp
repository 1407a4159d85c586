#include "host/window/x11_window_loss.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>

namespace host {
namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);

// Xlib calls its error handler with nothing but the display and the
// error, and there is one handler for the whole process, so what it needs
// lives here; Xlib may call it from whichever thread reads a connection.
std::atomic<unsigned long> watchedWindow{0};
std::atomic<bool> windowLost{false};
std::atomic<ErrorHandler> earlierHandler{nullptr};
std::atomic<bool> handlerInstalled{false};

int NoteError(Display* display, XErrorEvent* error) {
  const unsigned long window = watchedWindow.load();
  if (window != 0 && error->resourceid == window &&
      (error->error_code == BadWindow || error->error_code == BadDrawable)) {
    windowLost = true;
  }
  // Once the window is gone, what SDL and the GL driver still do with it
  // and with what hung on it fails too, and is of no consequence.
  if (window != 0 && windowLost) return 0;
  const ErrorHandler earlier = earlierHandler.load();
  return earlier != nullptr ? earlier(display, error) : 0;
}

}  // namespace

void PrepareX11WindowWatch() {
  if (handlerInstalled) return;
  // kurvo does not link Xlib; SDL brings it. SDL opens a second connection
  // of its own, whose errors come only when SDL_Quit closes it, after SDL
  // gave back the handler it found at SDL_InitSubSystem: so this handler
  // goes in first and stays.
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
  if (xlib == nullptr) return;
  const auto setErrorHandler = reinterpret_cast<SetErrorHandler>(dlsym(xlib, "XSetErrorHandler"));
  if (setErrorHandler != nullptr) {
    earlierHandler = setErrorHandler(NoteError);
    handlerInstalled = true;
  }
  dlclose(xlib);
}

void WatchX11Window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!handlerInstalled || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11) {
    return;
  }
  windowLost = false;
  watchedWindow = info.info.x11.window;
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void StopWatchingX11Window() {
  watchedWindow = 0;
  windowLost = false;
}

void NoteX11Event(const SDL_Event& event) {
  const unsigned long window = watchedWindow.load();
  if (event.type != SDL_SYSWMEVENT || window == 0 || event.syswm.msg == nullptr ||
      event.syswm.msg->subsystem != SDL_SYSWM_X11) {
    return;
  }
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type == DestroyNotify && x.xdestroywindow.window == window) windowLost = true;
}

bool X11WindowLost() { return watchedWindow.load() != 0 && windowLost.load(); }

}  // namespace host
