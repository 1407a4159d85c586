#include "host/window/window_frontend.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "host/files/held_signals.h"
#include "host/files/numbered_file.h"
#include "host/files/pictures_folder.h"
#include "host/pictures/screenshot.h"
#include "host/window/ending_signals.h"
#include "host/window/sdl_keys.h"
#include "host/window/x11_window_loss.h"
#include "platform/exit.h"
#include "platform/machine.h"
#include "platform/scanout.h"

namespace host {
namespace {

constexpr int kInitialWidth = 960;
constexpr int kInitialHeight = 720;
constexpr int kSmallestWidth = 320;
constexpr int kSmallestHeight = 240;

bool Given(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// A window without its icon is still a window: a failure here is let be.
void SetIcon(SDL_Window* window, const WindowIcon& icon) {
  if (icon.size <= 0 || icon.rgb == nullptr) return;
  // SDL only reads the pixels, copying them into the icon it keeps.
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(icon.rgb), icon.size, icon.size, 24,
                                         icon.size * 3, SDL_PIXELFORMAT_RGB24);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

}  // namespace

std::unique_ptr<WindowFrontend> WindowFrontend::Open(Session& session, const std::string& title,
                                                     const WindowIcon& icon, std::string* error) {
  // Without a desktop session there is no window to open. SDL could still
  // take over a Linux console's graphics card, but its keys would then need
  // the input devices, which a user may not be allowed to read, leaving a
  // screen that nobody can type into; SDL_VIDEODRIVER asks for it.
  if (!Given("SDL_VIDEODRIVER") && !Given("DISPLAY") && !Given("WAYLAND_DISPLAY")) {
    *error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return nullptr;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The signals are kurvo's (ending_signals.h), not SDL's quit events.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  CatchEndingSignals();
  PrepareX11WindowWatch();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = SDL_GetError();
    return nullptr;
  }
  // SDL falls back to drivers that draw into memory: a window nobody sees.
  const std::string driver = SDL_GetCurrentVideoDriver();
  if (driver == "offscreen" || driver == "dummy" || driver == "evdev") {
    SDL_Quit();
    *error = "no display (SDL found only its " + driver + " driver)";
    return nullptr;
  }
  std::unique_ptr<WindowFrontend> frontend(new WindowFrontend(session, title));
  int width = kInitialWidth;
  int height = kInitialHeight;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    // Nine tenths of the desktop at most, in 4:3.
    while ((width > usable.w * 9 / 10 || height > usable.h * 9 / 10) && width > kSmallestWidth) {
      width -= 64;
      height -= 48;
    }
  }
  // Hidden until its renderer is ready: SDL makes the window again for a GL
  // renderer, and a window shown at once would appear, vanish and appear.
  frontend->window_ =
      SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (frontend->window_ == nullptr) {
    *error = SDL_GetError();
    return nullptr;  // the destructor closes SDL again
  }
  SDL_SetWindowMinimumSize(frontend->window_, kSmallestWidth, kSmallestHeight);
  frontend->renderer_ = SDL_CreateRenderer(frontend->window_, -1, 0);
  if (frontend->renderer_ == nullptr) {
    frontend->renderer_ = SDL_CreateRenderer(frontend->window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (frontend->renderer_ == nullptr) {
    *error = SDL_GetError();
    return nullptr;
  }
  SetIcon(frontend->window_, icon);
  SDL_ShowWindow(frontend->window_);
  WatchX11Window(frontend->window_);
  SDL_StartTextInput();
  return frontend;
}

// Gone when the run's outputs are written: a signal that ended the run now
// ends the process.
WindowFrontend::~WindowFrontend() {
  Close();
  EndByCaughtSignal();
  ReleaseEndingSignals();
}

void WindowFrontend::Close() {
  // A window another client destroyed, or one whose connection is gone, is
  // left to the end of the process: SDL would wait without end for the
  // display to confirm that it is hidden (with a window manager running).
  // The renderer goes all the same: the GL driver's threads would draw on
  // into memory the end of the process takes away.
  abandoned_ = abandoned_ || X11WindowLost();
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (!abandoned_) {
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_Quit();
  }
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  StopWatchingX11Window();
}

void WindowFrontend::Finish(platform::Machine& machine, const platform::MachineStop& stop) {
  (void)machine;
  (void)stop;
  Close();
}

void WindowFrontend::Show(platform::Machine& machine) {
  // Drawing in a window that is gone makes the GL driver draw into memory
  // that went with it.
  NoteQueuedX11Events();
  if (X11WindowLost()) return;
  platform::Picture picture = platform::ScanOut(machine);
  if (picture.width <= 0 || picture.height <= 0) return;
  if (texture_ == nullptr || picture.width != textureWidth_ || picture.height != textureHeight_) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                 picture.width, picture.height);
    if (texture_ == nullptr) return;
    textureWidth_ = picture.width;
    textureHeight_ = picture.height;
  }
  SDL_UpdateTexture(texture_, nullptr, picture.rgb.data(), picture.width * 3);
  Draw();
}

void WindowFrontend::Draw() {
  NoteQueuedX11Events();
  if (X11WindowLost()) return;
  int width = 0;
  int height = 0;
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return;
  // Every mode fills the monitor's 4:3 face, whatever its dots: 640x200
  // and 640x350 are stretched as the monitor stretched them.
  SDL_Rect box;
  if (static_cast<int64_t>(width) * 3 > static_cast<int64_t>(height) * 4) {
    box.h = height;
    box.w = height * 4 / 3;
  } else {
    box.w = width;
    box.h = width * 3 / 4;
  }
  box.x = (width - box.w) / 2;
  box.y = (height - box.h) / 2;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (texture_ != nullptr) SDL_RenderCopy(renderer_, texture_, nullptr, &box);
  SDL_RenderPresent(renderer_);
}

void WindowFrontend::SaveScreenshot(platform::Machine& machine) {
  // A signal that comes meanwhile leaves no empty file of the name taken.
  HeldSignals held;
  std::string error;
  const std::string folder = NumberedFileFolder(ReadUserFolders());
  std::string name = ReserveNumberedFile(folder + "kurvo-screen", "png", &error);
  if (!name.empty() && WriteScreenshot(machine, name, session_.imageShape(), &error)) {
    session_.Tell("screenshot saved to " + FullPath(name));
    return;
  }
  if (!name.empty()) ::unlink(name.c_str());
  session_.Tell("cannot save the screenshot: " + error);
}

void WindowFrontend::ShowNote(const std::string& note) {
  if (window_ == nullptr) return;
  SDL_SetWindowTitle(window_, (title_ + " - " + note).c_str());
  noteEnds_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kNoteMilliseconds);
}

int WindowFrontend::WaitUntilNoteEnds(int timeoutMilliseconds) const {
  if (!noteEnds_) return timeoutMilliseconds;
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(*noteEnds_ - std::chrono::steady_clock::now())
          .count();
  const int untilEnd = static_cast<int>(std::max<int64_t>(left, 0));
  return timeoutMilliseconds < 0 ? untilEnd : std::min(timeoutMilliseconds, untilEnd);
}

void WindowFrontend::EndNoteWhenDue() {
  if (!noteEnds_ || std::chrono::steady_clock::now() < *noteEnds_) return;
  noteEnds_.reset();
  if (window_ != nullptr) SDL_SetWindowTitle(window_, title_.c_str());
}

bool WindowFrontend::Handle(platform::Machine& machine, const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      platform::StopMachine(platform::StopReason::kHostClosed, 0);
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          platform::StopMachine(platform::StopReason::kHostClosed, 0);
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
          Draw();
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN: {
      const WindowKey key = MapWindowKey(event.key.keysym);
      swallowText_ = key.action != WindowKey::Action::kTypedText;
      switch (key.action) {
        case WindowKey::Action::kBiosKey:
          QueueKey(key.word);
          return true;
        case WindowKey::Action::kToggleFullscreen:
          if (event.key.repeat == 0) {
            fullscreen_ = !fullscreen_;
            SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
          }
          break;
        case WindowKey::Action::kScreenshot:
          if (event.key.repeat == 0) SaveScreenshot(machine);
          break;
        case WindowKey::Action::kTypedText:
        case WindowKey::Action::kNone:
          break;
      }
      break;
    }
    case SDL_SYSWMEVENT:
      NoteX11Event(event);
      break;
    case SDL_TEXTINPUT:
      if (swallowText_) {
        swallowText_ = false;
        break;
      }
      for (uint16_t word : TypedTextKeyWords(event.text.text)) QueueKey(word);
      return true;
    default:
      break;
  }
  return false;
}

void WindowFrontend::PumpEvents(platform::Machine& machine, int timeoutMilliseconds) {
  StopIfEnded();
  EndNoteWhenDue();
  const int timeout = WaitUntilNoteEnds(timeoutMilliseconds);
  SDL_Event event;
  int got = SDL_PollEvent(&event);
  if (got == 0 && timeout != 0) {
    WaitForEvents(timeout);
    StopIfEnded();
    got = SDL_PollEvent(&event);
  }
  // What comes after a key waits for the program to take the key: F12
  // pressed after Alt-P shows the plot, not the screen before it.
  if (got != 0 && !Handle(machine, event)) {
    while (SDL_PollEvent(&event) != 0 && !Handle(machine, event)) {
    }
  }
  EndNoteWhenDue();
  StopIfEnded();
}

void WindowFrontend::WaitForEvents(int timeoutMilliseconds) {
  const int display = X11ConnectionDescriptor();
  const int signals = EndingSignalDescriptor();
  if (display >= 0) {
    // SDL has read everything the display sent (its queue is empty), so
    // what the display sends next wakes the wait, as it wakes SDL's own.
    pollfd ready[2] = {{display, POLLIN, 0}, {signals, POLLIN, 0}};
    ::poll(ready, signals >= 0 ? 2 : 1, timeoutMilliseconds);
    return;
  }
  // Another video driver: SDL waits, a tenth of a second at a time, so
  // that a signal is seen soon.
  constexpr int kSlice = 100;
  SDL_WaitEventTimeout(nullptr,
                       timeoutMilliseconds < 0 ? kSlice : std::min(timeoutMilliseconds, kSlice));
}

void WindowFrontend::StopIfEnded() {
  if (X11ConnectionLost()) {
    session_.err() << "kurvo: the connection to the display was lost\n";
    session_.MarkFailed();
    platform::StopMachine(platform::StopReason::kHostClosed, 0);
  }
  // Destroyed by another client, or a signal: over as if closed.
  if (X11WindowLost() || CaughtEndingSignal() != 0) {
    platform::StopMachine(platform::StopReason::kHostClosed, 0);
  }
}

}  // namespace host
