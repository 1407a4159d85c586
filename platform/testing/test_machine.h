// Installing a machine by its --machine name, for tests.
#pragma once

#include <string>
#include <string_view>

#include "platform/machine.h"

namespace platform {

// Installs the machine that a --machine list names (aborts the test
// program on a bad name, which is a fault in the test itself).
Machine& InstallTestMachine(std::string_view list);

}  // namespace platform
