#include "platform/dos_services.h"

namespace platform {

DosServices::DosServices(Machine& machine) : machine_(machine) {}

}  // namespace platform
