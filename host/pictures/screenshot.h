// The screen as the adapter in use shows it: one PNG pixel per dot, or in
// the shape asked for, with the shape of its pixels recorded (pHYs).
#pragma once

#include <string>

#include "host/pictures/image_shape.h"

namespace platform {
class Machine;
}

namespace host {

bool WriteScreenshot(const platform::Machine& machine, const std::string& path,
                     const ImageShape& shape, std::string* error);

}  // namespace host
