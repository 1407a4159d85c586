// How the program's tests start: a machine installed and every piece of the
// program's state back at its start value (ResetProgramState), so that no
// test sees what an earlier one left. A new piece of program-wide state is
// reset in ResetProgramState and nowhere else.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "display/adapter_detection.h"
#include "platform/machine.h"
#include "platform/machine_config.h"
#include "platform/testing/scripted_host.h"

namespace kurvo::test_support {

// A scripted host that lets the test look at the machine at every key wait
// (before the next key is handed over) and at every delay.
class WatchingHost : public platform::ScriptedHost {
 public:
  using ScriptedHost::ScriptedHost;
  // Called with the number of key waits before this one.
  std::function<void(int waitsBefore)> onWait;
  std::function<void(int milliseconds)> onDelay;

  void WaitForKey(platform::Machine& machine) override;
  void Delay(platform::Machine& machine, int milliseconds) override;
};

// Installs the machine, gives it the host (none: the machine has no host),
// and resets the program's state. The second form takes a --machine list
// and ends the test program on a bad one, a fault of the test itself.
platform::Machine& StartProgram(const platform::MachineConfig& config,
                                platform::MachineHost* host = nullptr);
platform::Machine& StartProgram(std::string_view machineList,
                                platform::MachineHost* host = nullptr);

// The port writes of the machine in force, in order, since port tracing
// began or the last take; the whole trace is emptied, so that the next
// take sees only what came after.
std::vector<platform::PortAccess> TakeOuts();

// A graphics screen of one of the four kinds the program draws on.
struct ScreenSetup {
  const char* name;
  platform::CardKind card;
  platform::DisplayKind display;
  uint8_t adapter;  // the Adapter code that detection would give
  uint8_t mode;
};

inline constexpr ScreenSetup kCgaMode6{"Mode6", platform::CardKind::kCga,
                                       platform::DisplayKind::kCgaColour, kAdapterCga, 6};
inline constexpr ScreenSetup kEgaMode16{"Mode16", platform::CardKind::kEga,
                                        platform::DisplayKind::kEnhancedColour, kAdapterEga, 16};
inline constexpr ScreenSetup kVgaMode18{"Mode18", platform::CardKind::kVga,
                                        platform::DisplayKind::kAnalogColour, kAdapterVga, 18};
inline constexpr ScreenSetup kHercules{"Hercules", platform::CardKind::kHgc,
                                       platform::DisplayKind::kMonochrome, kAdapterHgc, 7};
inline constexpr ScreenSetup kEveryMode[] = {kCgaMode6, kEgaMode16, kVgaMode18, kHercules};

// The setup's name, for the names of parameterised tests.
inline std::string SetupName(const ScreenSetup& setup) { return setup.name; }

// StartProgram on a machine with the one card of setup, then its Adapter
// code and the graphics mode entered as the title screen enters it.
platform::Machine& StartScreen(const ScreenSetup& setup, platform::MachineHost& host);

}  // namespace kurvo::test_support
