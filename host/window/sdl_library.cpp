// The host's calls into SDL2, bound when the first one is made.
//
// kurvo does not link SDL2: a headless run (a key script, --compile, --eval)
// would otherwise load it and the forty-odd libraries it needs (X11,
// Wayland, sound) at every start, several milliseconds before main and many
// times the whole run. These functions carry the names and types of SDL2's
// own, so the window frontend calls SDL as usual; the first call opens the
// library, and each function resolves its namesake there once. Without the
// library, SDL_InitSubSystem fails and SDL_GetError says why, as for any
// other failure to start SDL.
//
// A new SDL function in the host needs its line here: the link fails until
// it has one.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#endif
#endif

namespace {

// Under LeakSanitizer, what SDL allocates while kurvo calls it is not
// checked; what kurvo allocates itself stays checked.
//
// Behind SDL stand the desktop's libraries: X11, D-Bus, the GL driver,
// input methods, whatever the machine has installed. Some keep memory to
// the end on purpose, and some are loaded by SDL and unloaded again before
// the leak report, which then cannot name them ("<unknown module>"), so no
// suppression by library name can match them, and which ones there are
// differs from machine to machine. Every allocation they make for kurvo
// happens inside one of the calls below, on kurvo's thread, so pausing the
// leak checker for the length of each call leaves out exactly their memory
// and nothing of ours. (SDL_Quit frees the windows, renderers and textures
// SDL made, so a window object kurvo forgot would not be a leak anyway.)
#if defined(SANITIZER_LSAN_INTERFACE_H)
using SdlAllocationsUnchecked = __lsan::ScopedDisabler;
#else
struct SdlAllocationsUnchecked {};
#endif

constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

// Why the library could not be opened, naming what to install: a person
// who reads it has a window to open and no SDL.
char missingReason[512] = "SDL2 is not loaded";

void* SdlLibrary() {
  static void* const handle = [] {
    void* opened = dlopen(kSdlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (opened == nullptr) {
      const char* reason = dlerror();
      std::snprintf(missingReason, sizeof missingReason,
                    "SDL 2 could not be loaded (%s); install it "
                    "(the package libsdl2-2.0-0 on Debian and Ubuntu)",
                    reason != nullptr ? reason : kSdlLibrary);
    }
    return opened;
  }();
  return handle;
}

void* SdlFunction(const char* name) {
  void* library = SdlLibrary();
  return library != nullptr ? dlsym(library, name) : nullptr;
}

}  // namespace

// Defines SDL's function Name with its result type, (parameter list) and
// (argument list), and the result it gives when SDL2 is missing. The lists
// come with their own parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define KURVO_SDL_FUNCTION(Result, Name, Parameters, Arguments, Missing)                 \
  extern "C" Result Name Parameters {                                                    \
    [[maybe_unused]] const SdlAllocationsUnchecked unchecked;                            \
    static const auto real = reinterpret_cast<Result(*) Parameters>(SdlFunction(#Name)); \
    if (real == nullptr) return Missing;                                                 \
    return real Arguments;                                                               \
  }
// NOLINTEND(bugprone-macro-parentheses)

KURVO_SDL_FUNCTION(int, SDL_InitSubSystem, (Uint32 flags), (flags), -1)
KURVO_SDL_FUNCTION(Uint32, SDL_WasInit, (Uint32 flags), (flags), 0)
KURVO_SDL_FUNCTION(void, SDL_Quit, (void), (), (void)0)
KURVO_SDL_FUNCTION(const char*, SDL_GetError, (void), (), missingReason)
KURVO_SDL_FUNCTION(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value),
                   SDL_FALSE)
KURVO_SDL_FUNCTION(const char*, SDL_GetCurrentVideoDriver, (void), (), "")
KURVO_SDL_FUNCTION(int, SDL_GetDisplayUsableBounds, (int displayIndex, SDL_Rect* rect),
                   (displayIndex, rect), -1)

KURVO_SDL_FUNCTION(SDL_Window*, SDL_CreateWindow,
                   (const char* title, int x, int y, int w, int h, Uint32 flags),
                   (title, x, y, w, h, flags), nullptr)
KURVO_SDL_FUNCTION(void, SDL_DestroyWindow, (SDL_Window * window), (window), (void)0)
KURVO_SDL_FUNCTION(int, SDL_SetWindowFullscreen, (SDL_Window * window, Uint32 flags),
                   (window, flags), -1)
KURVO_SDL_FUNCTION(void, SDL_SetWindowMinimumSize, (SDL_Window * window, int minW, int minH),
                   (window, minW, minH), (void)0)
KURVO_SDL_FUNCTION(void, SDL_ShowWindow, (SDL_Window * window), (window), (void)0)
KURVO_SDL_FUNCTION(void, SDL_SetWindowTitle, (SDL_Window * window, const char* title),
                   (window, title), (void)0)
KURVO_SDL_FUNCTION(void, SDL_SetWindowIcon, (SDL_Window * window, SDL_Surface* icon),
                   (window, icon), (void)0)
KURVO_SDL_FUNCTION(SDL_Surface*, SDL_CreateRGBSurfaceWithFormatFrom,
                   (void* pixels, int width, int height, int depth, int pitch, Uint32 format),
                   (pixels, width, height, depth, pitch, format), nullptr)
KURVO_SDL_FUNCTION(void, SDL_FreeSurface, (SDL_Surface * surface), (surface), (void)0)

KURVO_SDL_FUNCTION(SDL_Renderer*, SDL_CreateRenderer,
                   (SDL_Window * window, int index, Uint32 flags), (window, index, flags), nullptr)
KURVO_SDL_FUNCTION(void, SDL_DestroyRenderer, (SDL_Renderer * renderer), (renderer), (void)0)
KURVO_SDL_FUNCTION(int, SDL_GetRendererOutputSize, (SDL_Renderer * renderer, int* w, int* h),
                   (renderer, w, h), -1)
KURVO_SDL_FUNCTION(int, SDL_SetRenderDrawColor,
                   (SDL_Renderer * renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a),
                   (renderer, r, g, b, a), -1)
KURVO_SDL_FUNCTION(int, SDL_RenderClear, (SDL_Renderer * renderer), (renderer), -1)
KURVO_SDL_FUNCTION(int, SDL_RenderCopy,
                   (SDL_Renderer * renderer, SDL_Texture* texture, const SDL_Rect* source,
                    const SDL_Rect* destination),
                   (renderer, texture, source, destination), -1)
KURVO_SDL_FUNCTION(void, SDL_RenderPresent, (SDL_Renderer * renderer), (renderer), (void)0)

KURVO_SDL_FUNCTION(SDL_Texture*, SDL_CreateTexture,
                   (SDL_Renderer * renderer, Uint32 format, int access, int w, int h),
                   (renderer, format, access, w, h), nullptr)
KURVO_SDL_FUNCTION(void, SDL_DestroyTexture, (SDL_Texture * texture), (texture), (void)0)
KURVO_SDL_FUNCTION(int, SDL_UpdateTexture,
                   (SDL_Texture * texture, const SDL_Rect* rect, const void* pixels, int pitch),
                   (texture, rect, pixels, pitch), -1)

KURVO_SDL_FUNCTION(int, SDL_PollEvent, (SDL_Event * event), (event), 0)
KURVO_SDL_FUNCTION(int, SDL_PeepEvents,
                   (SDL_Event * events, int count, SDL_eventaction action, Uint32 minType,
                    Uint32 maxType),
                   (events, count, action, minType, maxType), 0)
KURVO_SDL_FUNCTION(int, SDL_WaitEvent, (SDL_Event * event), (event), 0)
KURVO_SDL_FUNCTION(int, SDL_WaitEventTimeout, (SDL_Event * event, int timeout), (event, timeout), 0)
KURVO_SDL_FUNCTION(void, SDL_StartTextInput, (void), (), (void)0)
KURVO_SDL_FUNCTION(Uint8, SDL_EventState, (Uint32 type, int state), (type, state), 0)
KURVO_SDL_FUNCTION(SDL_bool, SDL_GetWindowWMInfo, (SDL_Window * window, SDL_SysWMinfo* info),
                   (window, info), SDL_FALSE)
