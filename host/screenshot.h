// The screen as the adapter in use shows it, one PNG pixel per dot.
#pragma once

#include <string>

namespace platform {
class Machine;
}

namespace host {

bool WriteScreenshot(const platform::Machine& machine, const std::string& path, std::string* error);

}  // namespace host
