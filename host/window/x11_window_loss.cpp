#include "host/window/x11_window_loss.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>

namespace host {
namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
using IoErrorHandler = int (*)(Display*);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
using IoErrorExitHandler = void (*)(Display*, void*);
using SetIoErrorExitHandler = void (*)(Display*, IoErrorExitHandler, void*);

// Xlib calls its error handler with nothing but the display and the
// error, and there is one handler for the whole process, so what it needs
// lives here; Xlib may call it from whichever thread reads a connection.
std::atomic<unsigned long> watchedWindow{0};
std::atomic<bool> windowLost{false};
std::atomic<ErrorHandler> earlierHandler{nullptr};
std::atomic<bool> handlerInstalled{false};
std::atomic<Display*> watchedDisplay{nullptr};
std::atomic<int> watchedDescriptor{-1};
std::atomic<bool> connectionLost{false};
std::atomic<IoErrorHandler> earlierIoHandler{nullptr};
SetIoErrorExitHandler setIoErrorExitHandler = nullptr;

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

// Xlib's own handler prints its lines and the exit handler ends the
// process; for the watched window's connection the loss is only noted, and
// Xlib (1.7 and later) lets the program go on, every call on the
// connection failing at once from then on.
int NoteIoError(Display* display) {
  if (display != nullptr && display == watchedDisplay.load()) {
    connectionLost = true;
    windowLost = true;
    return 0;
  }
  const IoErrorHandler earlier = earlierIoHandler.load();
  return earlier != nullptr ? earlier(display) : 0;
}

void GoOnAfterIoError(Display*, void*) {}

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
  // Without the exit handler (Xlib before 1.7) a lost connection still
  // ends the process as Xlib ends it.
  setIoErrorExitHandler =
      reinterpret_cast<SetIoErrorExitHandler>(dlsym(xlib, "XSetIOErrorExitHandler"));
  const auto setIoErrorHandler =
      reinterpret_cast<SetIoErrorHandler>(dlsym(xlib, "XSetIOErrorHandler"));
  if (setIoErrorExitHandler != nullptr && setIoErrorHandler != nullptr) {
    earlierIoHandler = setIoErrorHandler(NoteIoError);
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
  connectionLost = false;
  watchedWindow = info.info.x11.window;
  watchedDisplay = info.info.x11.display;
  watchedDescriptor = ConnectionNumber(info.info.x11.display);
  if (setIoErrorExitHandler != nullptr) {
    setIoErrorExitHandler(info.info.x11.display, GoOnAfterIoError, nullptr);
  }
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void StopWatchingX11Window() {
  watchedWindow = 0;
  watchedDisplay = nullptr;
  watchedDescriptor = -1;
  windowLost = false;
  connectionLost = false;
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

void NoteQueuedX11Events() {
  if (watchedWindow.load() == 0) return;
  SDL_Event queued[64];
  const int count = SDL_PeepEvents(queued, 64, SDL_PEEKEVENT, SDL_SYSWMEVENT, SDL_SYSWMEVENT);
  for (int i = 0; i < count; ++i) NoteX11Event(queued[i]);
}

bool X11WindowLost() { return watchedWindow.load() != 0 && windowLost.load(); }

bool X11ConnectionLost() { return watchedWindow.load() != 0 && connectionLost.load(); }

int X11ConnectionDescriptor() { return watchedDescriptor.load(); }

}  // namespace host
