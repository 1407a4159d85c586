// The frontend of a run without a key script: a window when one can be
// opened (unless --terminal), else the terminal.
#pragma once

#include <memory>
#include <string>

#include "host/cli/command_line.h"
#include "host/interactive_frontend.h"
#include "host/run_host.h"
#include "host/window_icon.h"

namespace host {

// Returns nullptr with a one-line reason when neither can be had. A window
// wears the icon.
std::unique_ptr<InteractiveFrontend> StartInteractiveFrontend(Session& session,
                                                              const Options& options,
                                                              const WindowIcon& icon,
                                                              std::string* error);

// The native build's way to a person: StartInteractiveFrontend, and printouts
// saved as numbered PNG files (host/printer/interactive_printer.h).
InteractiveStart NativeInteractiveStart();

}  // namespace host
