// Any X client may destroy kurvo's window. The X server then answers the
// requests SDL still makes on it with BadWindow errors, which Xlib's
// default handler turns into a multi-line message and exit(1). Watching
// the window, the window frontend learns instead that it is gone and ends
// the run as when the window is closed. So too when the connection itself
// is lost (the server gone, or the client killed: xdotool windowkill),
// which Xlib would end the process for.
#pragma once

#include <SDL.h>

namespace host {

// Before SDL_InitSubSystem: puts kurvo's X error handler in place when
// Xlib is installed. Until a window is watched it hands every error on to
// Xlib's own handler.
void PrepareX11WindowWatch();
// Starts watching the window when SDL shows it through X11 (nothing
// happens otherwise): X errors that say it or its drawable no longer exist
// are noted and no longer end the process, and the X server's DestroyNotify
// for it comes as an SDL_SYSWMEVENT for NoteX11Event. Other X errors go on
// to the handler that was there before.
void WatchX11Window(SDL_Window* window);
// Forgets the window, once SDL_Quit has closed SDL's connections.
void StopWatchingX11Window();

// Notes a DestroyNotify of the watched window among SDL's system events.
void NoteX11Event(const SDL_Event& event);
// The same for the system events SDL holds in its queue still, without
// taking them: a window is not drawn in once it is gone, even when events
// from before its end (an expose) stand before the one that tells of it.
void NoteQueuedX11Events();
// True once the watched window is known to be gone, or its connection.
bool X11WindowLost();
bool X11ConnectionLost();
// The descriptor of the watched window's connection, to wait on for its
// events; -1 when no window is watched.
int X11ConnectionDescriptor();

}  // namespace host
