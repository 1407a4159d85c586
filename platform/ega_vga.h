// The EGA and the VGA: four 64 KiB planes behind the sequencer (3C4h/3C5h)
// and the graphics controller (3CEh/3CFh) with its four latches, the
// attribute controller (3C0h), the VGA's DAC (3C6h-3C9h), a CRT controller
// and input status port at 3D4h/3D5h/3DAh, or at 3B4h/3B5h/3BAh while the
// miscellaneous output register selects the monochrome addresses (always on
// a monochrome display, and in modes 7 and 15).
//
// The processor sees the planes through the window the graphics
// controller's miscellaneous register selects (A000h 64K, B800h 32K,
// B000h 32K or A000h 128K): sequentially with the map mask in the planar
// modes, odd/even onto planes 0/1 in the text modes and modes 4-5, and
// chained four ways in mode 19 (VGA).
//
// In the CGA-compatible modes 4 to 6 the card also honours the CGA's colour
// select register 3D9h (the mode-6 foreground, the 320-dot background and
// palette) and the video-enable bit of the mode control register 3D8h, as
// programs written for the CGA expect; the IBM cards leave these to the
// attribute controller.
#pragma once

#include <array>
#include <vector>

#include "platform/colour_dac.h"
#include "platform/crtc6845.h"
#include "platform/display_card.h"

namespace platform {

struct Rgb;

class EgaVga final : public DisplayCard {
 public:
  explicit EgaVga(const CardConfig& config);

  bool Decodes(uint32_t address) const override;
  uint8_t Read(uint32_t address) override;
  void Write(uint32_t address, uint8_t value) override;
  void WriteSpan(uint32_t address, uint32_t count, uint32_t step, uint8_t value) override;
  uint8_t Peek(uint32_t address) const override;

  bool DecodesPort(uint16_t port) const override;
  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

  int ModeForRequest(int requested) const override;
  int CharacterHeight(int mode) const override;
  void ProgramMode(int mode, bool clearMemory) override;
  uint16_t CrtcPort() const override { return colourPorts() ? 0x3D4 : 0x3B4; }

  void ScanOut(IndexedPicture* picture) const override;
  const uint8_t* Plane(int index) const override { return plane(index & 3); }

  uint8_t latch(int plane) const { return latches_[plane & 3]; }
  uint8_t graphicsRegister(int index) const { return graphics_[index & 15]; }
  uint8_t graphicsIndex() const { return graphicsIndex_; }
  uint8_t sequencerRegister(int index) const { return sequencer_[index & 7]; }
  uint8_t attributeRegister(int index) const { return attribute_[index & 31]; }
  int mode() const { return mode_; }

 private:
  // Where a processor access at a window offset lands.
  struct Target {
    uint32_t position = 0;    // offset within the planes
    uint8_t writePlanes = 0;  // planes a write may change
    int readPlane = 0;        // plane a read-mode-0 read returns
  };

  // What the registers make of the processor's accesses, worked out again
  // whenever one of them changes (a port write, a mode set) rather than at
  // every access.
  enum class Addressing { kSequential, kOddEven, kChain4 };
  struct Decoding {
    uint32_t windowBase = 0xB8000;
    uint32_t windowSize = 0x8000;
    Addressing addressing = Addressing::kOddEven;
    int writeMode = 0;
    int function = 0;  // data rotate register bits 3-4
    int rotate = 0;
    // One byte for each plane, plane 0 lowest.
    uint32_t setReset = 0;
    uint32_t setResetEnable = 0;
    uint32_t bitMask = 0xFFFFFFFFu;
    uint32_t colourCompare = 0;
    uint32_t colourCare = 0;  // the colour don't care register: the planes compared
  };
  void UpdateDecoding();
  void UpdateGraphicsDecoding(int index);  // after graphics register `index` changed
  void UpdateSequencerDecoding();

  bool vga() const { return kind() == CardKind::kVga; }
  bool monochromeDisplay() const;
  bool colourPorts() const { return (misc_ & 1) != 0; }
  bool cgaCompatible() const { return mode_ >= 4 && mode_ <= 6; }
  bool WindowOffset(uint32_t address, uint32_t* offset) const;
  Target Locate(uint32_t offset) const;
  // The four planes' bytes at a position, plane 0 first.
  void LoadLatches(uint32_t position, uint8_t latches[4]) const;
  uint8_t ReadResult(const Target& target, const uint8_t latches[4]) const;
  // What a processor write of `value` leaves in each plane, one byte for
  // each, plane 0 lowest: it does not depend on what the planes held.
  uint32_t WrittenWord(uint8_t value) const;
  void WritePlanes(uint32_t position, uint8_t planes, uint8_t value);
  enum class DacSet { kEgaColours, kMonochrome, k256Colours };
  void LoadDefaultDac(DacSet set);
  void LoadFont(int height);
  // The colour the attribute controller (and the DAC) make of a 4-bit value.
  Rgb ColourOf(int value) const;
  Rgb DacColour(int index) const;

  void ScanOutText(IndexedPicture* picture) const;
  void ScanOutCga(IndexedPicture* picture) const;
  void ScanOutPlanar(IndexedPicture* picture) const;
  void ScanOutLinear(IndexedPicture* picture) const;

  // The four planes one after another, so that the planes of one position
  // lie at fixed distances from each other.
  static constexpr uint32_t kPlaneBytes = 0x10000;
  uint8_t* plane(int index) { return planes_.data() + index * kPlaneBytes; }
  const uint8_t* plane(int index) const { return planes_.data() + index * kPlaneBytes; }
  std::vector<uint8_t> planes_;
  Decoding decoding_;
  uint8_t latches_[4] = {};
  uint8_t sequencerIndex_ = 0;
  uint8_t sequencer_[8] = {};
  uint8_t graphicsIndex_ = 0;
  uint8_t graphics_[16] = {};
  uint8_t attributeIndex_ = 0;
  bool attributeFlipFlop_ = false;  // set: the next 3C0h write is data
  uint8_t attribute_[32] = {};
  uint8_t misc_ = 0;
  Crtc6845 crtc_;
  BeamClock beam_;
  ColourDac dac_;
  int mode_ = 3;
  uint8_t cgaModeControl_ = 0;
  uint8_t cgaColourSelect_ = 0;
};

}  // namespace platform
