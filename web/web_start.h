// The page's way to a person, where the native build opens a window or the
// terminal: the page's canvas, and printouts offered as downloads.
#pragma once

#include "host/run_host.h"

namespace web {

host::InteractiveStart PageInteractiveStart();

}  // namespace web
