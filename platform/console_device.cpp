/*
 * Binds a console device to a machine, which must outlive it.
 */
#include "platform/console_device.h"

namespace platform {

ConsoleDevice::ConsoleDevice(Machine& machine) : machine_(machine) {}

}  // namespace platform
