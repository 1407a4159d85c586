// Installing a bare machine by its --machine name, for the platform's and
// the host's tests. (kurvo's own tests start through the program's harness,
// which also resets the program's state.)
#pragma once

#include <string>
#include <string_view>

#include "platform/machine.h"

namespace platform {

// Installs the machine that a --machine list names (aborts the test
// program on a bad name, which is a fault in the test itself).
Machine& InstallMachineByName(std::string_view list);

}  // namespace platform
