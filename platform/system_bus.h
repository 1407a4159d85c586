// The virtual PC's system bus: the processor's 1 MiB memory map and its I/O
// port bus, with the fitted display cards on both. (The free functions of
// memory.h and ports.h reach it through the current machine.)
//
// The 1 MiB address space is plain RAM below A0000h, the video windows
// A0000h-BFFFFh routed to whichever adapter decodes an address (nothing
// there: reads FFh, writes dropped), nothing from C0000h to EFFFFh, and the
// system ROM from F0000h (reads only; the BIOS font lives there).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/ega_vga.h"
#include "platform/machine_config.h"

namespace platform {

class DisplayCard;
struct IndexedPicture;
struct PictureBand;
struct PictureFormat;

class SystemBus {
 public:
  explicit SystemBus(const MachineConfig& config);
  ~SystemBus();
  SystemBus(const SystemBus&) = delete;
  SystemBus& operator=(const SystemBus&) = delete;

  // The processor's accesses (an EGA/VGA read loads the latches).
  uint8_t Read(uint32_t address);
  void Write(uint32_t address, uint8_t value);
  // The byte the processor would read, without side effects.
  uint8_t Peek(uint32_t address) const;
  // PaintTwoColourByte (planar_paint.h) of the only card fitted when it is
  // an EGA or a VGA; false, having done nothing, otherwise.
  bool PaintTwoColourByte(uint32_t address, uint8_t bits, uint8_t background, uint8_t foreground);
  // PaintMaskedByte (planar_paint.h) likewise.
  bool PaintMaskedByte(uint32_t address, uint8_t mask, uint8_t colour);
  // Write(address + i * step, value) for i from 0 to count - 1, done a card
  // at a time (the BIOS's block fills).
  void WriteSpan(uint32_t address, uint32_t count, uint32_t step, uint8_t value);

  // The bus, without the port trace (the BIOS uses these directly). A port
  // that no card decodes reads FFh; a write goes to every card decoding it.
  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);

  // RAM and ROM directly, for the BIOS data area and the ROM contents.
  uint8_t* ram() { return ram_.get(); }
  const uint8_t* ram() const { return ram_.get(); }

  int cardCount() const { return static_cast<int>(cards_.size()); }
  DisplayCard& card(int index) { return *cards_[index]; }
  const DisplayCard& card(int index) const { return *cards_[index]; }
  // The display in use: the equipment word's bits 4-5 say monochrome (11b)
  // or colour; with only one card fitted it is always that one. Null when
  // no card is fitted.
  DisplayCard* activeCard();
  const DisplayCard* activeCard() const;
  // The other fitted card, or null.
  DisplayCard* inactiveCard();
  const DisplayCard* inactiveCard() const;
  // The card whose video BIOS the machine runs: VGA, then MCGA, then EGA,
  // then whatever is in use (its services are those of the system ROM).
  const DisplayCard* biosCard() const;

  // The four 64 KiB EGA/VGA planes, plane 0 first (zeros without EGA/VGA).
  const uint8_t* Plane(int index) const;

  // Grows with every change that can alter the picture.
  uint64_t changeCount() const { return changes_; }

  // The picture of the card in use (DisplayCard::DescribePicture and
  // ScanOutRows); without a card, a black 640x400.
  void DescribePicture(PictureFormat* format) const;
  void ScanOutRows(const PictureBand& band) const;
  bool ListUsedIndices(bool used[256]) const;
  bool PackRows(int first, int count, int depth, const uint8_t indexOf[256], uint8_t* to,
                std::size_t stride) const;
  void ScanOut(IndexedPicture* picture) const;
  // DisplayCard::ListChangedRows of the only card fitted; false with two
  // cards or none.
  bool ListChangedRows(uint64_t since, uint8_t* rows) const;

 private:
  DisplayCard* CardDecoding(uint32_t address) const;
  // The paths for two cards, out of line: the one-card paths of Read, Write
  // and Out (every access of the program) then need no stack frame.
  [[gnu::noinline]] uint8_t ReadFromCardInUse(uint32_t address);
  [[gnu::noinline]] void WriteToEveryCard(uint32_t address, uint8_t value);
  [[gnu::noinline]] void OutToEveryCard(uint16_t port, uint8_t value);
  // Read, Write and Out for everything but a single EGA or VGA's memory
  // and ports.
  [[gnu::noinline]] uint8_t ReadElsewhere(uint32_t address);
  [[gnu::noinline]] void WriteElsewhere(uint32_t address, uint8_t value);
  [[gnu::noinline]] void OutElsewhere(uint16_t port, uint8_t value);

  static constexpr uint32_t kMemorySize = 0x100000;
  static constexpr uint32_t kVideoStart = 0xA0000;
  static constexpr uint32_t kVideoEnd = 0xC0000;

  // calloc'ed: the system hands out zeroed pages on first touch, so the
  // megabyte costs only the few pages a run uses (the data area, the font).
  struct FreeMemory {
    void operator()(uint8_t* memory) const { std::free(memory); }
  };
  std::unique_ptr<uint8_t[], FreeMemory> ram_;
  std::unique_ptr<uint8_t[], FreeMemory> noPlane_;  // 64 KiB of zeros
  std::vector<std::unique_ptr<DisplayCard>> cards_;
  DisplayCard* onlyCard_ = nullptr;  // the card when exactly one is fitted
  // The same when it is an EGA or a VGA, whose accesses are called
  // directly (and inline) rather than through the card's virtual ones.
  EgaVga* onlyEgaVga_ = nullptr;
  uint64_t changes_ = 0;
};

// The one-card EGA/VGA paths inline; everything else out of line.

inline uint8_t SystemBus::Read(uint32_t address) {
  address &= kMemorySize - 1;
  if (onlyEgaVga_ != nullptr && address - kVideoStart < kVideoEnd - kVideoStart) {
    return onlyEgaVga_->Read(address);  // FFh where it decodes nothing
  }
  return ReadElsewhere(address);
}

inline void SystemBus::Write(uint32_t address, uint8_t value) {
  address &= kMemorySize - 1;
  if (onlyEgaVga_ != nullptr && address - kVideoStart < kVideoEnd - kVideoStart) {
    onlyEgaVga_->Write(address, value);  // left alone where it decodes nothing
    return;
  }
  WriteElsewhere(address, value);
}

inline bool SystemBus::PaintTwoColourByte(uint32_t address, uint8_t bits, uint8_t background,
                                          uint8_t foreground) {
  address &= kMemorySize - 1;
  if (onlyEgaVga_ == nullptr || address - kVideoStart >= kVideoEnd - kVideoStart) return false;
  return onlyEgaVga_->PaintTwoColourByte(address, bits, background, foreground);
}

inline bool SystemBus::PaintMaskedByte(uint32_t address, uint8_t mask, uint8_t colour) {
  address &= kMemorySize - 1;
  if (onlyEgaVga_ == nullptr || address - kVideoStart >= kVideoEnd - kVideoStart) return false;
  return onlyEgaVga_->PaintMaskedByte(address, mask, colour);
}

inline void SystemBus::Out(uint16_t port, uint8_t value) {
  if (onlyEgaVga_ != nullptr) {
    onlyEgaVga_->Out(port, value);
    return;
  }
  OutElsewhere(port, value);
}

}  // namespace platform
