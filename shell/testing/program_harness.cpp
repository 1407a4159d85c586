/*
 * Puts a virtual machine in force for a test and brings the program to a known state on it. Every
 * start goes through the StartProgram that takes a config: the list form parses first, and
 * StartScreen builds a one-card config, then sets the adapter code and enters the mode.
 */
#include "shell/testing/program_harness.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/adapter_detection.h"
#include "display/video_modes.h"
#include "shell/program_entry.h"

namespace kurvo::test_support {

void WatchingHost::WaitForKey(platform::Machine& machine) {
  // The hook runs before the base class handles the wait, so the first call gets 0.
  if (onWait) onWait(keyWaits());
  ScriptedHost::WaitForKey(machine);
}

void WatchingHost::Delay(platform::Machine& machine, int milliseconds) {
  if (onDelay) onDelay(milliseconds);
  ScriptedHost::Delay(machine, milliseconds);
}

platform::Machine& StartProgram(const platform::MachineConfig& config,
                                platform::MachineHost* host) {
  platform::Machine& machine = platform::InstallMachine(config);
  if (host != nullptr) machine.SetHost(host);
  ResetProgramState();
  return machine;
}

platform::Machine& StartProgram(std::string_view machineList, platform::MachineHost* host) {
  platform::MachineConfig config;
  std::string error;
  if (!platform::ParseMachineList(machineList, &config, &error)) {
    std::fprintf(stderr, "StartProgram: %s\n", error.c_str());
    // The function returns a reference, and without a valid config there is no machine to refer
    // to.
    std::abort();
  }
  return StartProgram(config, host);
}

std::vector<platform::PortAccess> TakeOuts() {
  std::vector<platform::PortAccess>& trace = platform::CurrentMachine().portTrace();
  std::vector<platform::PortAccess> outs;
  for (const platform::PortAccess& access : trace) {
    if (access.isOut) outs.push_back(access);
  }
  // trace refers to the machine's own list, so this drops the port reads as well.
  trace.clear();
  return outs;
}

platform::Machine& StartScreen(const ScreenSetup& setup, platform::MachineHost& host) {
  platform::MachineConfig config;
  platform::CardConfig card;
  card.kind = setup.card;
  card.display = setup.display;
  config.cards.push_back(card);
  platform::Machine& machine = StartProgram(config, &host);
  // Set after StartProgram, whose reset would undo it, and before the mode is entered.
  adapterCode = setup.adapter;
  EnterGraphicsMode(setup.mode);
  return machine;
}

}  // namespace kurvo::test_support
