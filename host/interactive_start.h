// The frontend of a run without a key script: a window when one can be
// opened (unless --terminal), else the terminal.
#pragma once

#include <memory>
#include <string>

#include "host/command_line.h"
#include "host/frontend.h"
#include "host/window_icon.h"

namespace host {

// Returns nullptr with a one-line reason when neither can be had. A window
// wears the icon.
std::unique_ptr<Frontend> StartInteractiveFrontend(Session& session, const Options& options,
                                                   const WindowIcon& icon, std::string* error);

}  // namespace host
