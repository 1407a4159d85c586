// The video BIOS on a given machine (INT 10h of bios.h runs it on the
// current one). Its own port and memory accesses are not traced.
#pragma once

#include "platform/bios.h"

namespace platform {

class Machine;

void RunVideoBios(Machine& machine, Registers& regs);

}  // namespace platform
