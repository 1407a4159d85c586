/*
 * Turns a machine list into a configuration and installs it, printing the parser's message and
 * aborting if the list is bad.
 */
#include "platform/testing/machine_by_name.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

Machine& InstallMachineByName(std::string_view list) {
  MachineConfig config;
  std::string error;
  if (!ParseMachineList(list, &config, &error)) {
    std::fprintf(stderr, "InstallMachineByName: %s\n", error.c_str());
    std::abort();
  }
  return InstallMachine(config);
}

}  // namespace platform
