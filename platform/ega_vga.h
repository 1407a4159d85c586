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

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include "platform/colour_dac.h"
#include "platform/crtc6845.h"
#include "platform/display_card.h"
#include "platform/video_ports.h"

namespace platform {

struct Rgb;
struct TextScreen;

// The sequencer's registers (3C4h/3C5h), in index order (0 to 4; the
// indexes 5 to 7 hold nothing and read 00h).
struct SequencerRegisters {
  uint8_t reset = 0;
  uint8_t clockingMode = 0;  // bit 0: characters 8 dots wide, not 9
  uint8_t mapMask = 0;       // bits 0-3: the planes a processor write may change
  uint8_t characterMapSelect = 0;
  uint8_t memoryMode = 0;  // bit 2: planes side by side (not odd/even); bit 3: chain 4 (VGA)
  bool operator==(const SequencerRegisters&) const = default;
};

// The graphics controller's registers (3CEh/3CFh), in index order (0 to 8;
// the indexes 9 to 15 hold nothing and read 00h).
struct GraphicsRegisters {
  uint8_t setReset = 0;
  uint8_t enableSetReset = 0;
  uint8_t colourCompare = 0;
  uint8_t dataRotate = 0;  // bits 0-2: the rotate count; bits 3-4: the function
  uint8_t readMapSelect = 0;
  uint8_t mode = 0;           // bits 0-1: write mode; bit 3: read mode; bit 4: odd/even reads
  uint8_t miscellaneous = 0;  // bits 2-3: the memory window
  uint8_t colourDontCare = 0;
  uint8_t bitMask = 0;
  bool operator==(const GraphicsRegisters&) const = default;
};

// The attribute controller's registers (3C0h), in index order (0 to 14h;
// the indexes 15h to 1Fh hold nothing and read 00h).
struct AttributeRegisters {
  uint8_t palette[16] = {};
  // 10h: bit 1 monochrome, bit 3 blink; bit 7: the colour select register
  // gives bits 4-5 of the DAC index too.
  uint8_t modeControl = 0;
  uint8_t overscan = 0;
  uint8_t colourPlaneEnable = 0;  // bits 0-3: the planes that reach the picture
  uint8_t horizontalPanning = 0;
  uint8_t colourSelect = 0;  // VGA: the DAC index's top bits
  bool operator==(const AttributeRegisters&) const = default;
};

class EgaVga final : public DisplayCard {
 public:
  explicit EgaVga(const CardConfig& config);

  bool Decodes(uint32_t address) const override;
  uint8_t Read(uint32_t address) override;
  void Write(uint32_t address, uint8_t value) override;
  void WriteSpan(uint32_t address, uint32_t count, uint32_t step, uint8_t value) override;
  uint8_t Peek(uint32_t address) const override;

  // The six accesses of platform::PaintTwoColourByte (planar_paint.h) in
  // one step, when write mode 2 takes its short way and the address is in
  // the window; false, having done nothing, otherwise.
  bool PaintTwoColourByte(uint32_t address, uint8_t bits, uint8_t background, uint8_t foreground);
  // The three accesses of platform::PaintMaskedByte in one step, on the
  // same terms and with the graphics controller's index on the bit mask.
  bool PaintMaskedByte(uint32_t address, uint8_t mask, uint8_t colour);

  bool DecodesPort(uint16_t port) const override;
  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

  int ModeForRequest(int requested) const override;
  int CharacterHeight(int mode) const override;
  void ProgramMode(int mode, bool clearMemory) override;
  uint16_t CrtcPort() const override { return colourPorts() ? kColourCrtcIndex : kMonoCrtcIndex; }

  void DescribePicture(PictureFormat* format) const override;
  void ScanOutRows(const PictureBand& band) const override;
  void ListTextCells(IndexedPicture* picture) const override;
  bool ListUsedIndices(bool used[256]) const override;
  bool ListChangedRows(uint64_t since, uint8_t* rows) const override;
  bool PackRows(int first, int count, int depth, const uint8_t indexOf[256], uint8_t* to,
                std::size_t stride) const override;
  const uint8_t* Plane(int index) const override { return plane(index & 3); }

  uint8_t latch(int plane) const { return static_cast<uint8_t>(latches_ >> (8 * (plane & 3))); }
  const SequencerRegisters& sequencer() const { return sequencer_; }
  const GraphicsRegisters& graphics() const { return graphics_; }
  // The register the graphics controller's data port (3CFh) reaches.
  uint8_t graphicsIndex() const { return graphicsIndex_; }
  const AttributeRegisters& attributes() const { return attributes_; }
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
  // The way a write goes: the planar modes' usual state (planes side by
  // side, all four written, no rotate, no function) in write mode 2 or 0
  // takes a short way; the rest the whole model.
  enum class WritePath { kModelled, kPlanarMode2, kPlanarMode0 };
  struct Decoding {
    uint32_t windowBase = 0xB8000;
    uint32_t windowSize = 0x8000;
    Addressing addressing = Addressing::kOddEven;
    WritePath writePath = WritePath::kModelled;
    int writeMode = 0;
    int function = 0;  // data rotate register bits 3-4
    int rotate = 0;
    bool readMode1 = false;
    int readPlane = 0;  // the read map select register's, with the planes side by side
    // One byte for each plane, plane 0 lowest.
    uint32_t setReset = 0;
    uint32_t setResetEnable = 0;
    uint32_t bitMask = 0xFFFFFFFFu;
    uint32_t colourCompare = 0;
    uint32_t colourCare = 0;  // the colour don't care register: the planes compared
    // Write mode 0 with nothing rotated: the set/reset planes' bytes, and
    // the planes that take the processor's byte.
    uint32_t fixedData = 0;
    uint32_t freeData = 0xFFFFFFFFu;
  };
  void UpdateDecoding();
  void UpdateSequencerDecoding();
  void UpdateWritePath();

  // The registers behind the index ports, by index, as the ports reach
  // them. A write to a graphics or sequencer register also brings the
  // decoding up to date; writes to the indexes that hold nothing are lost.
  void WriteSequencerRegister(uint8_t index, uint8_t value);
  uint8_t SequencerRegister(uint8_t index) const;
  void WriteGraphicsRegister(uint8_t index, uint8_t value);
  uint8_t GraphicsRegister(uint8_t index) const;
  void WriteAttributeRegister(uint8_t index, uint8_t value);
  uint8_t AttributeRegister(uint8_t index) const;

  bool vga() const { return kind() == CardKind::kVga; }
  bool monochromeDisplay() const;
  bool colourPorts() const { return (misc_ & 1) != 0; }
  uint16_t StatusPort() const { return colourPorts() ? kColourStatus : kMonoStatus; }
  bool cgaCompatible() const { return mode_ >= 4 && mode_ <= 6; }
  bool WindowOffset(uint32_t address, uint32_t* offset) const;
  Target Locate(uint32_t offset) const;
  // The four planes' bytes at a position, one byte for each, plane 0
  // lowest, and the same stored back.
  uint32_t LoadPlanes(uint32_t position) const;
  void StorePlanes(uint32_t position, uint32_t bytes);
  // What a read returns from the four planes' bytes (the latches).
  uint8_t ReadResult(uint32_t latches, int readPlane) const;
  // What a processor write of `value` leaves in each plane, one byte for
  // each, plane 0 lowest: it does not depend on what the planes held.
  uint32_t WrittenWord(uint8_t value) const;
  // The accesses that the short ways of Read, Write and Out leave to the
  // whole model (out of line), at an offset in the window.
  uint8_t ReadModelled(uint32_t offset);
  void WriteModelled(uint32_t offset, uint8_t value);
  void WriteGraphicsData(uint8_t value);
  void OutModelled(uint16_t port, uint8_t value);
  enum class DacSet { kEgaColours, kMonochrome, k256Colours };
  void LoadDefaultDac(DacSet set);
  void LoadFont(int height);
  // The colour the attribute controller (and the DAC) make of a 4-bit value.
  Rgb ColourOf(int value) const;
  Rgb DacColour(int index) const;

  TextScreen ShownText() const;
  void TextColours(Rgb colours[16]) const;
  // Port 3D8h's value as the CGA-compatible modes show it.
  uint8_t CgaModeControl() const;
  void ScanOutCgaRows(const PictureBand& band) const;
  void ScanOutPlanarRows(const PictureBand& band) const;
  void ScanOutLinearRows(const PictureBand& band) const;

  // The four planes one after another, so that the planes of one position
  // lie at fixed distances from each other.
  static constexpr uint32_t kPlaneBytes = 0x10000;
  uint8_t* plane(int index) { return planes_.get() + index * kPlaneBytes; }
  const uint8_t* plane(int index) const { return planes_.get() + index * kPlaneBytes; }
  // calloc'ed: the system hands out zeroed pages on first touch, so a plane
  // a run never writes costs nothing.
  struct FreeMemory {
    void operator()(uint8_t* memory) const { std::free(memory); }
  };
  std::unique_ptr<uint8_t[], FreeMemory> planes_;
  // Outside the positions [dirtyFrom_, dirtyTo_) plane p still holds
  // fill_[p], the byte the last clear (or the power-on zeros) left there: a
  // clear need not write it again.
  void MarkWritten(uint32_t from, uint32_t to) {
    dirtyFrom_ = std::min(dirtyFrom_, from);
    dirtyTo_ = std::max(dirtyTo_, to);
  }
  uint8_t fill_[4] = {};
  uint32_t dirtyFrom_ = kPlaneBytes;
  uint32_t dirtyTo_ = 0;
  Decoding decoding_;
  uint32_t latches_ = 0;  // one byte for each plane, plane 0 lowest
  uint8_t sequencerIndex_ = 0;
  SequencerRegisters sequencer_;
  uint8_t graphicsIndex_ = 0;
  GraphicsRegisters graphics_;
  uint8_t attributeIndex_ = 0;
  bool attributeFlipFlop_ = false;  // set: the next 3C0h write is data
  AttributeRegisters attributes_;
  uint8_t misc_ = 0;
  Crtc6845 crtc_;
  BeamClock beam_;
  ColourDac dac_;
  int mode_ = 3;
  uint8_t cgaModeControl_ = 0;
  uint8_t cgaColourSelect_ = 0;
};

// Words that hold one byte for each plane, plane 0 in the lowest byte.
constexpr uint32_t kEveryPlane = 0x01010101u;

// FFh in the byte of each plane whose bit is set in the low four bits.
inline uint32_t SpreadPlanes(uint8_t bits) {
  static constexpr auto kTable = [] {
    std::array<uint32_t, 16> table{};
    for (int bits = 0; bits < 16; ++bits) {
      for (int p = 0; p < 4; ++p) {
        if ((bits >> p) & 1) table[bits] |= 0xFFu << (8 * p);
      }
    }
    return table;
  }();
  return kTable[bits & 15];
}

// The processor's accesses are inline, so that the system bus's path for a
// machine with one card takes the common ones without a call.

inline uint32_t EgaVga::LoadPlanes(uint32_t position) const {
  const uint8_t* cell = plane(0) + position;  // plane p's byte is kPlaneBytes * p further on
  return static_cast<uint32_t>(cell[0] | (cell[kPlaneBytes] << 8) | (cell[2 * kPlaneBytes] << 16) |
                               (cell[3 * kPlaneBytes] << 24));
}

inline void EgaVga::StorePlanes(uint32_t position, uint32_t bytes) {
  if (LoadPlanes(position) == bytes) return;
  uint8_t* cell = plane(0) + position;
  for (int p = 0; p < 4; ++p) cell[p * kPlaneBytes] = static_cast<uint8_t>(bytes >> (8 * p));
  MarkWritten(position, position + 1);
  NoteWrittenAt(position);
}

inline uint8_t EgaVga::ReadResult(uint32_t latches, int readPlane) const {
  if (!decoding_.readMode1) return static_cast<uint8_t>(latches >> (8 * readPlane));
  // Read mode 1: a 1 for each pixel whose colour matches the colour compare
  // register in every plane the colour don't care register keeps.
  uint32_t differ = (latches ^ decoding_.colourCompare) & decoding_.colourCare;
  differ |= differ >> 16;
  differ |= differ >> 8;
  return static_cast<uint8_t>(~differ);
}

inline uint8_t EgaVga::Read(uint32_t address) {
  // Unsigned: an address below the window wraps round to a large offset.
  const uint32_t offset = address - decoding_.windowBase;
  if (offset >= decoding_.windowSize) return 0xFF;
  if (decoding_.addressing != Addressing::kSequential) return ReadModelled(offset);
  latches_ = LoadPlanes(offset & (kPlaneBytes - 1));
  return ReadResult(latches_, decoding_.readPlane);
}

inline void EgaVga::Write(uint32_t address, uint8_t value) {
  const uint32_t offset = address - decoding_.windowBase;
  if (offset >= decoding_.windowSize) return;
  uint32_t data;
  switch (decoding_.writePath) {
    case WritePath::kPlanarMode2:  // bit p of the processor's byte fills plane p
      data = SpreadPlanes(value);
      break;
    case WritePath::kPlanarMode0:  // the byte, or set/reset where enabled
      data = decoding_.fixedData | (value * kEveryPlane & decoding_.freeData);
      break;
    default:
      WriteModelled(offset, value);
      return;
  }
  const uint32_t mask = decoding_.bitMask;
  StorePlanes(offset & (kPlaneBytes - 1), (data & mask) | (latches_ & ~mask));
}

inline bool EgaVga::PaintTwoColourByte(uint32_t address, uint8_t bits, uint8_t background,
                                       uint8_t foreground) {
  const uint32_t offset = address - decoding_.windowBase;
  if (offset >= decoding_.windowSize || decoding_.writePath != WritePath::kPlanarMode2) {
    return false;
  }
  // The bit mask opened and the background written leave the background in
  // every plane, and the read loads the latches with it; the foreground
  // then goes where the bits are set.
  graphicsIndex_ = kGraphicsBitMask;
  graphics_.bitMask = bits;
  decoding_.bitMask = bits * kEveryPlane;
  latches_ = SpreadPlanes(background);
  const uint32_t mask = decoding_.bitMask;
  StorePlanes(offset & (kPlaneBytes - 1), (SpreadPlanes(foreground) & mask) | (latches_ & ~mask));
  return true;
}

inline bool EgaVga::PaintMaskedByte(uint32_t address, uint8_t mask, uint8_t colour) {
  const uint32_t offset = address - decoding_.windowBase;
  if (offset >= decoding_.windowSize || decoding_.writePath != WritePath::kPlanarMode2 ||
      graphicsIndex_ != kGraphicsBitMask) {
    return false;
  }
  graphics_.bitMask = mask;
  decoding_.bitMask = mask * kEveryPlane;
  const uint32_t position = offset & (kPlaneBytes - 1);
  latches_ = LoadPlanes(position);
  const uint32_t bits = decoding_.bitMask;
  StorePlanes(position, (SpreadPlanes(colour) & bits) | (latches_ & ~bits));
  return true;
}

inline void EgaVga::Out(uint16_t port, uint8_t value) {
  // The graphics controller first: programs drawing dots write it all the
  // time (both cards decode it), the bit mask most of all.
  if (port == kGraphicsData) {
    if (graphicsIndex_ == kGraphicsBitMask) {
      graphics_.bitMask = value;
      decoding_.bitMask = value * kEveryPlane;
      return;
    }
    WriteGraphicsData(value);
    return;
  }
  if (port == kGraphicsIndex) {
    graphicsIndex_ = value & 0x0F;
    return;
  }
  OutModelled(port, value);
}

}  // namespace platform
