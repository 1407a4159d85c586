#include "platform/machine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/bios_data.h"
#include "platform/bios_video.h"
#include "platform/display_card.h"
#include "platform/dos_services.h"
#include "platform/fonts.h"
#include "platform/heap_pool.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/system_bus.h"
#include "platform/text_console_device.h"

namespace platform {

namespace {

// The one current machine (machine_internal::current points at it).
std::unique_ptr<Machine> installed;

int StartMode(const CardConfig& card) { return IsMonochromeCard(card) ? 7 : 3; }

// What the power-on self test leaves behind: the BIOS data area, the ROM
// font, both cards programmed, and the first card in its start mode through
// the BIOS (so the data area describes it).
void PowerOn(Machine& machine) {
  SystemBus& bus = machine.bus();
  const MachineConfig& config = machine.config();

  // Diskette drive, one printer; bits 4-5 the display in use.
  uint16_t equipment = 0x4001;
  equipment |= (!config.cards.empty() && IsMonochromeCard(config.cards[0])) ? 0x30 : 0x20;
  SetBdaWord(machine, bda::kEquipment, equipment);
  SetBdaWord(machine, bda::kMemorySize, 640);

  std::memcpy(bus.ram() + LinearAddress(kRomFontSegment, kRomFontOffset), kFont8x8, 128 * 8);
  bus.ram()[0xFFFFE] = 0xFC;  // model byte: PC/AT class

  for (int i = 1; i < bus.cardCount(); ++i) {
    bus.card(i).ProgramMode(StartMode(config.cards[i]), true);
  }
  Registers regs;
  regs.ax = static_cast<uint16_t>(config.cards.empty() ? 3 : StartMode(config.cards[0]));
  RunVideoBios(machine, regs);
}

}  // namespace

Machine::Machine(const MachineConfig& config)
    : config_(config),
      bus_(std::make_unique<SystemBus>(config)),
      keyboard_(std::make_unique<Keyboard>(*this)) {
  PowerOn(*this);
  textConsole_ = std::make_unique<TextConsoleDevice>(*this);
  dos_ = std::make_unique<DosServices>(*this);
  heap_ = std::make_unique<HeapPool>(*this);
}

Machine::~Machine() = default;

namespace machine_internal {

Machine* current = nullptr;

void ReportNoMachine() {
  std::fprintf(stderr, "platform: no machine installed (call InstallMachine first)\n");
  std::abort();
}

}  // namespace machine_internal

bool HasCurrentMachine() { return machine_internal::current != nullptr; }

Machine& InstallMachine(const MachineConfig& config) {
  machine_internal::current = nullptr;
  installed.reset();
  installed = std::make_unique<Machine>(config);
  machine_internal::current = installed.get();
  return *installed;
}

uint8_t BdaByte(const Machine& machine, uint16_t offset) {
  return machine.bus().ram()[LinearAddress(kBiosDataSegment, offset)];
}

uint16_t BdaWord(const Machine& machine, uint16_t offset) {
  return static_cast<uint16_t>(BdaByte(machine, offset) |
                               (BdaByte(machine, static_cast<uint16_t>(offset + 1)) << 8));
}

void SetBdaByte(Machine& machine, uint16_t offset, uint8_t value) {
  // Through the bus, so that a change of the equipment word is noticed.
  machine.bus().Write(LinearAddress(kBiosDataSegment, offset), value);
}

void SetBdaWord(Machine& machine, uint16_t offset, uint16_t value) {
  SetBdaByte(machine, offset, static_cast<uint8_t>(value));
  SetBdaByte(machine, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

}  // namespace platform
