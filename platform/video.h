// The virtual PC's memory map and port bus with the fitted adapters.
//
// The 1 MiB address space is plain RAM below A0000h, the video windows
// A0000h-BFFFFh routed to whichever adapter decodes an address (nothing
// there: reads FFh, writes dropped), nothing from C0000h to EFFFFh, and the
// system ROM from F0000h (reads only; the BIOS font lives there).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/machine_config.h"

namespace platform {

class Adapter;
struct Picture;

class Video {
 public:
  explicit Video(const MachineConfig& config);
  ~Video();
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;

  // The processor's accesses (an EGA/VGA read loads the latches).
  uint8_t Read(uint32_t address);
  void Write(uint32_t address, uint8_t value);
  // The byte the processor would read, without side effects.
  uint8_t Peek(uint32_t address) const;

  // The bus, without the port trace (the BIOS uses these directly). A port
  // that no card decodes reads FFh; a write goes to every card decoding it.
  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);

  // RAM and ROM directly, for the BIOS data area and the ROM contents.
  uint8_t* ram() { return ram_.data(); }
  const uint8_t* ram() const { return ram_.data(); }

  int cardCount() const { return static_cast<int>(cards_.size()); }
  Adapter& card(int index) { return *cards_[index]; }
  const Adapter& card(int index) const { return *cards_[index]; }
  // The display in use: the equipment word's bits 4-5 say monochrome (11b)
  // or colour; with only one card fitted it is always that one. Null when
  // no card is fitted.
  Adapter* activeCard();
  const Adapter* activeCard() const;
  // The other fitted card, or null.
  Adapter* inactiveCard();
  const Adapter* inactiveCard() const;
  // The card whose video BIOS the machine runs: VGA, then MCGA, then EGA,
  // then whatever is in use (its services are those of the system ROM).
  const Adapter* biosCard() const;

  // The four 64 KiB EGA/VGA planes, plane 0 first (zeros without EGA/VGA).
  const uint8_t* Plane(int index) const;

  // Grows with every change that can alter the picture.
  uint64_t changeCount() const { return changes_; }

  void ScanOut(Picture* picture) const;

 private:
  Adapter* CardDecoding(uint32_t address) const;

  std::vector<uint8_t> ram_;
  std::vector<std::unique_ptr<Adapter>> cards_;
  uint64_t changes_ = 0;
};

}  // namespace platform
