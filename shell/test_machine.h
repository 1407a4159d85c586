// Test support for the shell's unit tests: a virtual PC from a --machine
// list with the program's state reset, and a scripted host that lets a test
// look at the screen while the program waits.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "display/video_modes.h"
#include "platform/bios.h"
#include "platform/exit.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/testing/scripted_host.h"
#include "shell/program_entry.h"

namespace kurvo::testing_support {

class HookedHost : public platform::ScriptedHost {
 public:
  using ScriptedHost::ScriptedHost;
  // Called at each key wait with the number of waits before it.
  std::function<void(int)> onWait;
  std::function<void(int)> onDelay;

  void WaitForKey(platform::Machine& machine) override {
    if (onWait) onWait(keyWaits());
    ScriptedHost::WaitForKey(machine);
  }
  void Delay(platform::Machine& machine, int milliseconds) override {
    if (onDelay) onDelay(milliseconds);
    ScriptedHost::Delay(machine, milliseconds);
  }
};

inline platform::Machine& StartMachine(std::string_view machineList, platform::MachineHost* host) {
  platform::MachineConfig config;
  std::string error;
  EXPECT_TRUE(platform::ParseMachineList(machineList, &config, &error)) << error;
  platform::Machine& machine = platform::InstallMachine(config);
  machine.SetHost(host);
  ResetProgramState();
  return machine;
}

inline uint8_t BiosMode() {
  platform::Registers regs;
  regs.set_ah(0x0F);
  platform::VideoInterrupt(regs);
  return regs.al();
}

// The 80x25 text screen as it stands: character codes, then attributes.
struct TextScreen {
  std::vector<uint8_t> cells;  // 2 bytes per cell, row by row

  static TextScreen Capture() {
    TextScreen screen;
    for (uint16_t offset = 0; offset < 4000; ++offset) {
      screen.cells.push_back(platform::PeekByte(geometry.videoSegment, offset));
    }
    return screen;
  }
  uint8_t Char(int column, int row) const { return cells[(row - 1) * 160 + (column - 1) * 2]; }
  uint8_t Attribute(int column, int row) const {
    return cells[(row - 1) * 160 + (column - 1) * 2 + 1];
  }
  std::string Text(int row, int fromColumn, int toColumn) const {
    std::string text;
    for (int column = fromColumn; column <= toColumn; ++column) {
      text.push_back(static_cast<char>(Char(column, row)));
    }
    return text;
  }
  bool Blank(int row, int fromColumn, int toColumn) const {
    return Text(row, fromColumn, toColumn) == std::string(toColumn - fromColumn + 1, ' ');
  }
};

}  // namespace kurvo::testing_support
