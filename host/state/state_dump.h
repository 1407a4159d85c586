// The state dump: the machine and the program as JSON (--dump, dump:).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "shell/program_entry.h"

namespace platform {
class Machine;
}

namespace host {

enum class DumpEnd { kExit, kKeysExhausted, kSnapshot, kHostClosed };

struct DumpFacts {
  DumpEnd end = DumpEnd::kSnapshot;
  int exitCode = 0;  // only with DumpEnd::kExit
  int64_t printerBytes = 0;
};

using ProgramReport = std::function<void(kurvo::StateWriter&)>;

// The whole dump document. Reads the machine without side effects: no
// latch loads, no status-port toggles, no port trace entries.
std::string MakeStateDump(platform::Machine& machine, const DumpFacts& facts,
                          const ProgramReport& reportProgram);

}  // namespace host
