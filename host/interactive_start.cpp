#include "host/interactive_start.h"

#include <unistd.h>

#include <cctype>
#include <utility>

#include "host/cli/printable_text.h"
#include "host/printer/interactive_printer.h"
#include "host/terminal/terminal_frontend.h"
#include "host/window/window_frontend.h"
#include "host/window/x11_message.h"

namespace host {
namespace {

// "kurvo - VGA", "kurvo - EGA-MONO+CGA": the machine in the --machine
// list's words.
std::string WindowTitle(const std::string& machineList) {
  // The cast to unsigned char keeps toupper defined for bytes of 80h and up, which a plain char
  // may hold as negative.
  std::string title = "kurvo - ";
  for (char c : machineList)
    title += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return title;
}

}  // namespace

std::unique_ptr<InteractiveFrontend> StartInteractiveFrontend(Session& session,
                                                              const Options& options,
                                                              const WindowIcon& icon,
                                                              std::string* error) {
  std::string windowError;
  if (options.screen != Options::Screen::kTerminal) {
    std::unique_ptr<WindowFrontend> window =
        WindowFrontend::Open(session, WindowTitle(options.machineList), icon, &windowError);
    if (window) return window;
    if (options.screen == Options::Screen::kWindow) {
      *error = "cannot open a window: " + windowError;
      // Started from a desktop's menu (the desktop entry runs kurvo
      // --window), kurvo's error stream goes where nobody reads it: the
      // reason is shown in a window of its own, until it is closed.
      if (::isatty(STDERR_FILENO) == 0) ShowX11Message("kurvo", "kurvo: " + PrintableText(*error));
      return nullptr;
    }
  }
  // The terminal shows the screen on standard output, where an output's
  // bytes would only scramble it.
  for (const auto& [name, value] :
       {std::pair{"--printer", &options.printer}, std::pair{"--screenshot", &options.screenshot},
        std::pair{"--dump", &options.dump}, std::pair{"--record", &options.record}}) {
    if (*value == "-") {
      *error = std::string(name) +
               " - writes to standard output, which shows the screen in a terminal run";
      return nullptr;
    }
  }
  std::string terminalError;
  std::unique_ptr<TerminalFrontend> terminal =
      TerminalFrontend::Open(session, options.terminalGraphics, &terminalError);
  if (terminal) return terminal;
  *error = (options.screen == Options::Screen::kTerminal
                ? std::string()
                : "no window could be opened (" + windowError + ") and ") +
           "no terminal to run in (" + terminalError +
           "); give the keys as a script with --keys SCRIPT or --keys-file FILE";
  return nullptr;
}

InteractiveStart NativeInteractiveStart() {
  return {StartInteractiveFrontend, MakeInteractivePrinter};
}

}  // namespace host
