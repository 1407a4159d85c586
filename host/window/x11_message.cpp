/*
 * Shows a text in a bare X11 window and blocks until it is dismissed, calling Xlib through
 * pointers found at run time. ShowX11Message first fills the table of functions, then opens the
 * display and a font, and only then breaks the text into lines, because the window's size follows
 * from the lines and the font's measures. After that an event loop redraws the lines and waits for
 * an end. A failure in the first three steps gives back what was opened and returns false; later
 * calls are not checked.
 */
#include "host/window/x11_message.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <algorithm>
#include <vector>

namespace host {
namespace {

constexpr int kColumns = 64;  // characters in the longest line, but for a longer word
constexpr int kMargin = 16;   // pixels around the text

// kurvo does not link Xlib (SDL brings it for the window): the functions
// the message needs, found in the library at run time.
struct Xlib {
  // decltype takes only the type from Xlib.h and does not evaluate the name, so these members need
  // no symbol at link time.
  decltype(&XOpenDisplay) openDisplay;
  decltype(&XCloseDisplay) closeDisplay;
  decltype(&XLoadQueryFont) loadQueryFont;
  decltype(&XFreeFont) freeFont;
  decltype(&XTextWidth) textWidth;
  decltype(&XCreateSimpleWindow) createSimpleWindow;
  decltype(&XDestroyWindow) destroyWindow;
  decltype(&XStoreName) storeName;
  decltype(&XSetClassHint) setClassHint;
  decltype(&XInternAtom) internAtom;
  decltype(&XSetWMProtocols) setWMProtocols;
  decltype(&XSelectInput) selectInput;
  decltype(&XCreateGC) createGC;
  decltype(&XFreeGC) freeGC;
  decltype(&XSetFont) setFont;
  decltype(&XSetForeground) setForeground;
  decltype(&XMapWindow) mapWindow;
  decltype(&XNextEvent) nextEvent;
  decltype(&XDrawString) drawString;
};

// Writes the pointer even when the symbol is missing (then null). The cast checks nothing: the
// name passed must be the function whose type the member has.
template <typename Function>
bool Find(void* library, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(dlsym(library, name));
  return *function != nullptr;
}

// The chain stops at the first missing symbol and leaves the members after it unset, so the table
// may be used only after a true result.
bool OpenXlib(Xlib* x) {
  // Left loaded: SDL, when it is there, opens the same library.
  void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (library == nullptr) return false;
  return Find(library, "XOpenDisplay", &x->openDisplay) &&
         Find(library, "XCloseDisplay", &x->closeDisplay) &&
         Find(library, "XLoadQueryFont", &x->loadQueryFont) &&
         Find(library, "XFreeFont", &x->freeFont) && Find(library, "XTextWidth", &x->textWidth) &&
         Find(library, "XCreateSimpleWindow", &x->createSimpleWindow) &&
         Find(library, "XDestroyWindow", &x->destroyWindow) &&
         Find(library, "XStoreName", &x->storeName) &&
         Find(library, "XSetClassHint", &x->setClassHint) &&
         Find(library, "XInternAtom", &x->internAtom) &&
         Find(library, "XSetWMProtocols", &x->setWMProtocols) &&
         Find(library, "XSelectInput", &x->selectInput) &&
         Find(library, "XCreateGC", &x->createGC) && Find(library, "XFreeGC", &x->freeGC) &&
         Find(library, "XSetFont", &x->setFont) &&
         Find(library, "XSetForeground", &x->setForeground) &&
         Find(library, "XMapWindow", &x->mapWindow) && Find(library, "XNextEvent", &x->nextEvent) &&
         Find(library, "XDrawString", &x->drawString);
}

// The text in lines of at most kColumns characters, broken at blanks; a
// word longer than that (a path) has a line of its own.
std::vector<std::string> BreakLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t start = 0;
  // The last word sets end to the text's size and start one past it, which ends the loop. An empty
  // text gives no lines.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(" \n", start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    // The 1 is the joining blank: a line of 60 characters takes a word of 3 (64 in all), while a
    // word of 4 would make 65 and starts the next line. An empty line skips the test, so an
    // overlong word is accepted whole.
    if (!line.empty() && line.size() + 1 + word.size() > kColumns) {
      lines.push_back(line);
      line.clear();
    }
    // Two blanks in a row give an empty word, which adds nothing, so runs of blanks shrink to one.
    if (!word.empty()) line += (line.empty() ? "" : " ") + word;
    // A line break in the text ends the line even when it is empty, which keeps blank lines
    // between paragraphs.
    if (end < text.size() && text[end] == '\n') {
      lines.push_back(line);
      line.clear();
    }
    start = end + 1;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

bool ShowX11Message(const std::string& title, const std::string& text) {
  Xlib x;
  if (!OpenXlib(&x)) return false;
  // With a null name Xlib takes the display from the DISPLAY variable.
  Display* display = x.openDisplay(nullptr);
  if (display == nullptr) return false;
  // Every X server has "fixed".
  XFontStruct* font = x.loadQueryFont(display, "fixed");
  if (font == nullptr) {
    x.closeDisplay(display);
    return false;
  }
  const std::vector<std::string> lines = BreakLines(text);
  const int lineHeight = font->ascent + font->descent;
  // Measured in pixels line by line, since the line with the most characters need not be the
  // widest.
  int textWidth = 0;
  for (const std::string& line : lines) {
    textWidth = std::max(textWidth, x.textWidth(font, line.data(), static_cast<int>(line.size())));
  }
  const int screen = DefaultScreen(display);
  // With no lines at all the margins still give 32 by 32 pixels; X refuses a window of size zero.
  // Three lines of 13 pixels make 3 * 13 + 32 = 71 high.
  const Window window = x.createSimpleWindow(
      display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(textWidth + 2 * kMargin),
      static_cast<unsigned>(static_cast<int>(lines.size()) * lineHeight + 2 * kMargin), 0,
      BlackPixel(display, screen), WhitePixel(display, screen));
  x.storeName(display, window, title.c_str());
  // XClassHint holds plain char pointers, so the name is a writable array and not a literal.
  char name[] = "kurvo";
  XClassHint windowClass = {name, name};
  x.setClassHint(display, window, &windowClass);
  // Having announced this protocol, the window gets a ClientMessage when the person closes it;
  // otherwise the window manager may cut the connection.
  Atom deleteWindow = x.internAtom(display, "WM_DELETE_WINDOW", False);
  x.setWMProtocols(display, window, &deleteWindow, 1);
  // Chosen before the window is mapped, so that the first Expose is not missed.
  // StructureNotifyMask is what brings DestroyNotify.
  x.selectInput(display, window,
                ExposureMask | KeyPressMask | ButtonPressMask | StructureNotifyMask);
  GC gc = x.createGC(display, window, 0, nullptr);
  x.setFont(display, gc, font->fid);
  x.setForeground(display, gc, BlackPixel(display, screen));
  x.mapWindow(display, window);

  bool open = true;
  bool destroyed = false;
  while (open) {
    XEvent event;
    x.nextEvent(display, &event);
    switch (event.type) {
      case Expose:
        // Expose events come in runs, and count tells how many still follow; the whole text is
        // drawn once, at the last.
        if (event.xexpose.count != 0) break;
        // The y coordinate is the baseline, hence the ascent: with ascent 11 and descent 2 the
        // lines stand at 27, 40, 53.
        for (std::size_t i = 0; i < lines.size(); ++i) {
          x.drawString(display, window, gc, kMargin,
                       kMargin + font->ascent + static_cast<int>(i) * lineHeight, lines[i].data(),
                       static_cast<int>(lines[i].size()));
        }
        break;
      case KeyPress:
      case ButtonPress:
        open = false;
        break;
      case ClientMessage:
        open = static_cast<Atom>(event.xclient.data.l[0]) != deleteWindow;
        break;
      case DestroyNotify:
        open = false;
        destroyed = true;
        break;
      default:
        break;
    }
  }
  x.freeGC(display, gc);
  x.freeFont(display, font);
  // Destroying a window that is already gone raises BadWindow, on which Xlib's default handler
  // ends the process.
  if (!destroyed) x.destroyWindow(display, window);
  x.closeDisplay(display);
  return true;
}

}  // namespace host
