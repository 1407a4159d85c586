/*
 * Parses the list and installs the resulting machine; a list that fails to parse has its error
 * printed before the program aborts.
 */
#include "platform/testing/test_machine.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

Machine& InstallTestMachine(std::string_view list) {
  MachineConfig config;
  std::string error;
  if (!ParseMachineList(list, &config, &error)) {
    std::fprintf(stderr, "InstallTestMachine: %s\n", error.c_str());
    std::abort();
  }
  return InstallMachine(config);
}

}  // namespace platform
