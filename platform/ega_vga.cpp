#include "platform/ega_vga.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/bios_modes.h"
#include "platform/fonts.h"
#include "platform/render.h"

namespace platform {

namespace {

// Positions in one plane. It is a power of two, so masking with kPlaneSize - 1 wraps a position
// round inside the plane.
constexpr uint32_t kPlaneSize = 0x10000;

// The attribute controller's indexes from 10h on.
constexpr uint8_t kAttributeModeControl = 0x10;
constexpr uint8_t kAttributeOverscan = 0x11;
constexpr uint8_t kAttributeColourPlaneEnable = 0x12;
constexpr uint8_t kAttributeHorizontalPanning = 0x13;
constexpr uint8_t kAttributeColourSelect = 0x14;

// Attribute palettes the ROM loads.
constexpr uint8_t kPalette350[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                     0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
// Bit 4 marks the bright half here: in 200-line modes ColourOf takes bits 0-2 as the colour and
// bit 4 as the intensity, so entry 12, 0x14, gives colour 4 + 8 = 12.
constexpr uint8_t kPalette200[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                     0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
constexpr uint8_t kPaletteMono[16] = {0x00, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08,
                                      0x10, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18};

// The bits shifted out at the bottom come back at the top: 0x81 by 1 is 0x40 | 0x80 = 0xC0. Only
// the low three bits of the count matter.
uint8_t RotateRight(uint8_t value, int count) {
  count &= 7;
  return count == 0 ? value : static_cast<uint8_t>((value >> count) | (value << (8 - count)));
}

// Scales an 8-bit level to the DAC's six bits: 0xFF becomes 63, 0xAA 42 and 0x55 21. DacColour
// turns these three back into the same 8-bit levels.
uint8_t To6Bit(uint8_t level) { return static_cast<uint8_t>(level >> 2); }

}  // namespace

// The planes are one zeroed block, plane p starting kPlaneBytes * p into it, which the write and
// scan-out code rely on when they step from plane to plane. UpdateDecoding comes last so that
// decoding_ matches the registers' initial values before the first memory access.
EgaVga::EgaVga(const CardConfig& config)
    : DisplayCard(config),
      crtc_(config.kind == CardKind::kVga ? Crtc6845::kAllRegisters : Crtc6845::kEgaCrtc),
      beam_(config.retraceRuns) {
  planes_.reset(static_cast<uint8_t*>(std::calloc(4, kPlaneBytes)));
  if (!planes_) {
    std::fprintf(stderr, "platform: no memory for the EGA/VGA planes\n");
    std::abort();
  }
  LoadDefaultDac(DacSet::kEgaColours);
  UpdateDecoding();
}

// Keeps the raw byte for reading back and derives the form that memory accesses use. Plane masks
// are spread so that bit p fills byte p of a word: 0x05 becomes 0x00FF00FF. Registers that bear on
// the choice of write path, or on its fixed and free data, also call UpdateWritePath; a new case
// of that kind must do the same.
inline void EgaVga::WriteGraphicsRegister(uint8_t index, uint8_t value) {
  switch (index) {
    case kGraphicsSetReset:
      graphics_.setReset = value;
      decoding_.setReset = SpreadPlanes(value);
      UpdateWritePath();
      break;
    case kGraphicsEnableSetReset:
      graphics_.enableSetReset = value;
      decoding_.setResetEnable = SpreadPlanes(value);
      UpdateWritePath();
      break;
    case kGraphicsColourCompare:
      graphics_.colourCompare = value;
      decoding_.colourCompare = SpreadPlanes(value);
      break;
    case kGraphicsColourDontCare:
      graphics_.colourDontCare = value;
      decoding_.colourCare = SpreadPlanes(value);
      break;
    case kGraphicsDataRotate:
      graphics_.dataRotate = value;
      // Bits 3-4 choose the function and bits 0-2 the rotate count: 0x1A gives function 3, rotate
      // 2.
      decoding_.function = (value >> 3) & 3;
      decoding_.rotate = value & 7;
      UpdateWritePath();
      break;
    case kGraphicsReadMapSelect:
      graphics_.readMapSelect = value;
      decoding_.readPlane = value & 3;
      break;
    case kGraphicsMode:
      graphics_.mode = value;
      decoding_.writeMode = value & 3;
      if (decoding_.writeMode == 3 && !vga()) decoding_.writeMode = 0;  // the EGA has no mode 3
      decoding_.readMode1 = (value & kReadMode1) != 0;
      UpdateWritePath();
      break;
    case kGraphicsMiscellaneous: {
      graphics_.miscellaneous = value;
      static constexpr uint32_t kBase[4] = {0xA0000, 0xA0000, 0xB0000, 0xB8000};
      static constexpr uint32_t kSize[4] = {0x20000, 0x10000, 0x8000, 0x8000};
      // Bits 2-3 choose the processor's window: 0x05 gives 64K at A0000h, 0x0A gives 32K at B0000h
      // and 0x0E gives 32K at B8000h.
      const int map = (value >> 2) & 3;
      decoding_.windowBase = kBase[map];
      decoding_.windowSize = kSize[map];
      break;
    }
    case kGraphicsBitMask:
      graphics_.bitMask = value;
      // The same bit mask applies to all four planes, so the byte is repeated in each byte of the
      // word.
      decoding_.bitMask = value * kEveryPlane;
      break;
    default:
      break;
  }
}

// Gives back the raw byte, not the decoded form. UpdateDecoding depends on this, since it feeds
// each result back into WriteGraphicsRegister. An unknown index reads as 0.
uint8_t EgaVga::GraphicsRegister(uint8_t index) const {
  switch (index) {
    case kGraphicsSetReset:
      return graphics_.setReset;
    case kGraphicsEnableSetReset:
      return graphics_.enableSetReset;
    case kGraphicsColourCompare:
      return graphics_.colourCompare;
    case kGraphicsDataRotate:
      return graphics_.dataRotate;
    case kGraphicsReadMapSelect:
      return graphics_.readMapSelect;
    case kGraphicsMode:
      return graphics_.mode;
    case kGraphicsMiscellaneous:
      return graphics_.miscellaneous;
    case kGraphicsColourDontCare:
      return graphics_.colourDontCare;
    case kGraphicsBitMask:
      return graphics_.bitMask;
    default:
      return 0x00;
  }
}

// Only the map mask and the memory mode affect how memory is addressed or written, so only they
// refresh decoding_. The other registers are consulted from sequencer_ when needed.
void EgaVga::WriteSequencerRegister(uint8_t index, uint8_t value) {
  switch (index) {
    case kSequencerReset:
      sequencer_.reset = value;
      break;
    case kSequencerClockingMode:
      sequencer_.clockingMode = value;
      break;
    case kSequencerMapMask:
      sequencer_.mapMask = value;
      UpdateWritePath();
      break;
    case kSequencerCharacterMapSelect:
      sequencer_.characterMapSelect = value;
      break;
    case kSequencerMemoryMode:
      sequencer_.memoryMode = value;
      UpdateSequencerDecoding();
      break;
    default:
      break;
  }
}

uint8_t EgaVga::SequencerRegister(uint8_t index) const {
  switch (index) {
    case kSequencerReset:
      return sequencer_.reset;
    case kSequencerClockingMode:
      return sequencer_.clockingMode;
    case kSequencerMapMask:
      return sequencer_.mapMask;
    case kSequencerCharacterMapSelect:
      return sequencer_.characterMapSelect;
    case kSequencerMemoryMode:
      return sequencer_.memoryMode;
    default:
      return 0x00;
  }
}

// Indexes 0-15 are the palette and 10h-14h the control registers; others are ignored. Nothing is
// decoded ahead, as scan-out reads attributes_ directly.
void EgaVga::WriteAttributeRegister(uint8_t index, uint8_t value) {
  if (index < 16) {
    attributes_.palette[index] = value;
    return;
  }
  switch (index) {
    case kAttributeModeControl:
      attributes_.modeControl = value;
      break;
    case kAttributeOverscan:
      attributes_.overscan = value;
      break;
    case kAttributeColourPlaneEnable:
      attributes_.colourPlaneEnable = value;
      break;
    case kAttributeHorizontalPanning:
      attributes_.horizontalPanning = value;
      break;
    case kAttributeColourSelect:
      attributes_.colourSelect = value;
      break;
    default:
      break;
  }
}

uint8_t EgaVga::AttributeRegister(uint8_t index) const {
  if (index < 16) return attributes_.palette[index];
  switch (index) {
    case kAttributeModeControl:
      return attributes_.modeControl;
    case kAttributeOverscan:
      return attributes_.overscan;
    case kAttributeColourPlaneEnable:
      return attributes_.colourPlaneEnable;
    case kAttributeHorizontalPanning:
      return attributes_.horizontalPanning;
    case kAttributeColourSelect:
      return attributes_.colourSelect;
    default:
      return 0x00;
  }
}

// Bit 3 chains the four planes and takes precedence, but only on a VGA; otherwise a clear bit 2
// means odd/even. So 0x0E is chained on a VGA and sequential on an EGA, 0x02 is odd/even and 0x06
// sequential.
void EgaVga::UpdateSequencerDecoding() {
  const uint8_t memoryMode = sequencer_.memoryMode;
  decoding_.addressing = vga() && (memoryMode & 0x08) ? Addressing::kChain4
                         : (memoryMode & 0x04) == 0   ? Addressing::kOddEven
                                                      : Addressing::kSequential;
  UpdateWritePath();
}

// Has to run after any change to the addressing, map mask, function, rotate count, write mode or
// set/reset registers, because the path and both data words are derived from them together.
void EgaVga::UpdateWritePath() {
  // The planar modes' usual state: the planes side by side, all four
  // written, neither rotate nor function, write mode 2 or 0. The rest takes
  // the whole model.
  const bool plain = decoding_.addressing == Addressing::kSequential &&
                     (sequencer_.mapMask & 0x0F) == 0x0F && decoding_.function == 0;
  // Write mode 2 ignores the rotate count, so only mode 0 has to check it. The bit mask plays no
  // part in the choice.
  decoding_.writePath = !plain                     ? WritePath::kModelled
                        : decoding_.writeMode == 2 ? WritePath::kPlanarMode2
                        : decoding_.writeMode == 0 && decoding_.rotate == 0
                            ? WritePath::kPlanarMode0
                            : WritePath::kModelled;
  // Splits write mode 0's data into what set/reset dictates and where the processor's byte goes
  // through, as in WrittenWord. With set/reset 0x05 and enable 0x03, fixedData is 0x000000FF and
  // freeData 0xFFFF0000.
  decoding_.fixedData = decoding_.setReset & decoding_.setResetEnable;
  decoding_.freeData = ~decoding_.setResetEnable;
}

// Needed whenever the registers were filled without going through the write methods. Passes
// through the loop may choose a write path from half-updated values; the closing
// UpdateSequencerDecoding chooses it again once everything is decoded.
void EgaVga::UpdateDecoding() {
  // Each graphics register written again with what it holds.
  for (uint8_t index = kGraphicsSetReset; index <= kGraphicsBitMask; ++index) {
    WriteGraphicsRegister(index, GraphicsRegister(index));
  }
  UpdateSequencerDecoding();
}

bool EgaVga::monochromeDisplay() const {
  return config().display == DisplayKind::kMonochrome ||
         config().display == DisplayKind::kAnalogMonochrome;
}

// ---- memory ----

inline bool EgaVga::WindowOffset(uint32_t address, uint32_t* offset) const {
  // Unsigned: an address below the window wraps round to a large offset.
  *offset = address - decoding_.windowBase;
  return *offset < decoding_.windowSize;
}

bool EgaVga::Decodes(uint32_t address) const {
  uint32_t offset;
  return WindowOffset(address, &offset);
}

inline EgaVga::Target EgaVga::Locate(uint32_t offset) const {
  Target target;
  const uint8_t mapMask = sequencer_.mapMask & 0x0F;
  switch (decoding_.addressing) {
    case Addressing::kChain4:
      target.position = offset & (kPlaneSize - 4);
      target.writePlanes = mapMask & (1u << (offset & 3));
      target.readPlane = static_cast<int>(offset & 3);
      break;
    case Addressing::kOddEven:  // the address's low bit picks the plane
      target.position = offset & (kPlaneSize - 2);
      target.writePlanes = mapMask & ((offset & 1) ? 0x0A : 0x05);
      target.readPlane =
          static_cast<int>((graphics_.mode & 0x10) ? ((graphics_.readMapSelect & 2) | (offset & 1))
                                                   : (graphics_.readMapSelect & 3));
      break;
    case Addressing::kSequential:
      target.position = offset & (kPlaneSize - 1);
      target.writePlanes = mapMask;
      target.readPlane = graphics_.readMapSelect & 3;
      break;
  }
  return target;
}

// A read loads all four latches whichever plane it returns, and later writes mix those latches in.
// The offset is already relative to the window.
uint8_t EgaVga::ReadModelled(uint32_t offset) {
  const Target target = Locate(offset);
  latches_ = LoadPlanes(target.position);
  return ReadResult(latches_, target.readPlane);
}

// Gives what a read would return but leaves latches_ alone, so looking at memory does not alter
// the program's next write. Outside the window it gives 0xFF.
uint8_t EgaVga::Peek(uint32_t address) const {
  uint32_t offset;
  if (!WindowOffset(address, &offset)) return 0xFF;
  const Target target = Locate(offset);
  return ReadResult(LoadPlanes(target.position), target.readPlane);
}

// Computes the bytes for all four planes at once, plane p's in bits 8p to 8p + 7. The map mask is
// not applied here; callers store only the planes that Locate allows.
inline uint32_t EgaVga::WrittenWord(uint8_t value) const {
  const uint32_t latches = latches_;
  uint32_t mask = decoding_.bitMask;
  uint32_t data;
  switch (decoding_.writeMode) {
    case 1:  // the latches go back as they were read
      // Returning at once keeps the function and the bit mask from touching a latch copy.
      return latches;
    case 2:  // bit p of the processor's byte fills plane p
      data = SpreadPlanes(value);
      break;
    case 3:  // set/reset through a mask made of the rotated byte
      data = decoding_.setReset;
      // The rotated byte narrows the bit mask instead of supplying data: with bit mask 0xF0, no
      // rotation and byte 0x81, only bit 7 of each plane takes the set/reset colour.
      mask &= RotateRight(value, decoding_.rotate) * kEveryPlane;
      break;
    default: {
      const uint32_t rotated = RotateRight(value, decoding_.rotate) * kEveryPlane;
      const uint32_t enabled = decoding_.setResetEnable;
      // Planes enabled for set/reset take its bit for the whole byte; the others take the rotated
      // byte.
      data = (decoding_.setReset & enabled) | (rotated & ~enabled);
      break;
    }
  }
  switch (decoding_.function) {
    case 1:
      data &= latches;
      break;
    case 2:
      data |= latches;
      break;
    case 3:
      data ^= latches;
      break;
    default:
      break;
  }
  // Bits outside the mask come from the latches, not from memory, so a program has to read the
  // position first to preserve them. With zero latches, all planes enabled, set/reset 0x05 and bit
  // mask 0x80, the result is 0x00800080: one dot of colour 5.
  return (data & mask) | (latches & ~mask);
}

void EgaVga::WriteModelled(uint32_t offset, uint8_t value) {
  const Target target = Locate(offset);
  const uint32_t written = WrittenWord(value);
  if (target.writePlanes == 0x0F) {
    StorePlanes(target.position, written);
    return;
  }
  uint8_t* cell = plane(0) + target.position;  // plane p's byte is kPlaneBytes * p further on
  bool changed = false;
  for (int p = 0; p < 4; ++p) {
    if (((target.writePlanes >> p) & 1) == 0) continue;
    const uint8_t byte = static_cast<uint8_t>(written >> (8 * p));
    changed |= cell[p * kPlaneBytes] != byte;
    cell[p * kPlaneBytes] = byte;
  }
  if (!changed) return;
  MarkWritten(target.position, target.position + 1);
  NoteWrittenAt(target.position);
}

void EgaVga::WriteSpan(uint32_t address, uint32_t count, uint32_t step, uint8_t value) {
  // While the step keeps the address bits that pick the planes (none with
  // the planes side by side, bit 0 with odd/even, bits 0-1 chained), every
  // write of the span goes to the same planes, one step further on, and
  // leaves there the same byte.
  const uint32_t planeBits = decoding_.addressing == Addressing::kChain4    ? 3
                             : decoding_.addressing == Addressing::kOddEven ? 1
                                                                            : 0;
  uint32_t offset;
  if (count == 0 || (step & planeBits) != 0 || !WindowOffset(address, &offset)) {
    DisplayCard::WriteSpan(address, count, step, value);
    return;
  }
  const Target target = Locate(offset);
  if (target.position + uint64_t{count - 1} * step >= kPlaneSize) {
    DisplayCard::WriteSpan(address, count, step, value);
    return;
  }
  const uint32_t written = WrittenWord(value);
  bool changed = false;
  for (int p = 0; p < 4; ++p) {
    if (((target.writePlanes >> p) & 1) == 0) continue;
    const uint8_t byte = static_cast<uint8_t>(written >> (8 * p));
    uint8_t* at = plane(p) + target.position;
    if (step == 1) {
      changed = changed || std::any_of(at, at + count, [byte](uint8_t b) { return b != byte; });
      std::memset(at, byte, count);
      continue;
    }
    for (uint32_t i = 0; i < count; ++i, at += step) {
      changed = changed || *at != byte;
      *at = byte;
    }
  }
  if (!changed) return;
  MarkWritten(target.position, target.position + (count - 1) * step + 1);
  NoteWritten(target.position, target.position + (count - 1) * step + 1);
}

// ---- ports ----

bool EgaVga::DecodesPort(uint16_t port) const {
  // Bits of the ports 3C0h-3CFh that the card decodes.
  constexpr uint16_t kVgaPorts = 0xFFFF & ~(1u << 0xB) & ~(1u << 0xD);
  constexpr uint16_t kEgaPorts = (1u << 0x0) | (1u << 0x2) | (1u << 0x4) | (1u << 0x5) |
                                 (1u << 0xA) | (1u << 0xC) | (1u << 0xE) | (1u << 0xF);
  // Unsigned, so ports below 3C0h wrap to large numbers and fail the test, going on to the CRT
  // controller and CGA checks.
  const unsigned index = port - unsigned{kAttributeController};
  if (index < 16) return (((vga() ? kVgaPorts : kEgaPorts) >> index) & 1) != 0;
  const uint16_t base = CrtcPort();
  if (port == base || port == base + 1 || port == StatusPort()) return true;
  if (port == kCgaModeControl || port == kCgaColourSelect) return colourPorts() && cgaCompatible();
  return false;
}

// The CRT controller and status ports are answered before the card kinds part ways, since both
// have them. On an EGA the CRT controller's index reads as 0xFF, while its data port is left to
// crtc_.
uint8_t EgaVga::In(uint16_t port) {
  const uint16_t base = CrtcPort();
  if (port == base) return vga() ? crtc_.index() : 0xFF;
  if (port == base + 1) return crtc_.ReadData();
  if (port == StatusPort()) {
    // Reading the status makes the next write to the attribute controller an index again. Programs
    // rely on this to start a pair of writes from a known state.
    attributeFlipFlop_ = false;
    // The beam has to move on before its state is sampled, or a loop waiting for retrace would
    // keep seeing the same status. Vertical retrace reads as 0x09, horizontal alone as 0x01.
    beam_.Advance();
    return static_cast<uint8_t>((beam_.horizontal() || beam_.vertical() ? 0x01 : 0) |
                                (beam_.vertical() ? 0x08 : 0));
  }
  if (!vga()) {
    // The EGA's registers are write-only; input status 0 has the switch
    // sense line in bit 4.
    return port == kMiscOutput ? 0x10 : 0xFF;
  }
  switch (port) {
    case kAttributeController:
      return attributeIndex_;
    case kAttributeRead:
      // The stored index keeps bit 5, which is not part of the register number, so it is masked
      // off here and on writes.
      return AttributeRegister(attributeIndex_ & 0x1F);
    case kMiscOutput:  // input status 0
      return 0x10;
    case kVideoSubsystemEnable:
      return 0x01;
    case kSequencerIndex:
      return sequencerIndex_;
    case kSequencerData:
      return SequencerRegister(sequencerIndex_);
    case kDacPelMask:
    case kDacReadIndex:
    case kDacWriteIndex:
    case kDacData:
      return dac_.In(port);
    case kMiscOutputRead:
      return misc_;
    case kGraphicsIndex:
      return graphicsIndex_;
    case kGraphicsData:
      return GraphicsRegister(graphicsIndex_);
    default:
      return 0xFF;
  }
}

// The graphics controller shapes the processor's accesses, not the
// picture: its registers change nothing on the screen.
void EgaVga::WriteGraphicsData(uint8_t value) { WriteGraphicsRegister(graphicsIndex_, value); }

// Cases that leave by break end in NoteChange; those that return change nothing visible, such as
// the choice of an index. The graphics controller's ports have no case here and end in the default
// branch without effect; WriteGraphicsData handles its data.
void EgaVga::OutModelled(uint16_t port, uint8_t value) {
  if (!DecodesPort(port)) return;
  switch (port) {
    case kCgaModeControl:
      cgaModeControl_ = value;
      break;
    case kCgaColourSelect:
      cgaColourSelect_ = value;
      break;
    case kAttributeController:
      // One port takes index and data in turn, and the flip-flop tells which is due. It turns over
      // after either kind of write.
      if (!attributeFlipFlop_) {
        attributeIndex_ = value & 0x3F;
      } else {
        WriteAttributeRegister(attributeIndex_ & 0x1F, value);
      }
      attributeFlipFlop_ = !attributeFlipFlop_;
      break;
    case kMiscOutput:
      misc_ = value;
      break;
    case kSequencerIndex:
      sequencerIndex_ = value & 7;
      return;
    case kSequencerData:
      WriteSequencerRegister(sequencerIndex_, value);
      break;
    case kDacPelMask:
    case kDacData:
      dac_.Out(port, value);
      break;
    case kDacReadIndex:
    case kDacWriteIndex:
      // Index writes change nothing on the screen.
      dac_.Out(port, value);
      return;
    default:
      // The CRT controller (its status port takes no writes).
      if (port == CrtcPort()) {
        crtc_.SelectIndex(value);
        return;
      }
      if (port != CrtcPort() + 1) return;
      crtc_.WriteData(value);
      break;
  }
  NoteChange();
}

// ---- the BIOS's part ----

int EgaVga::ModeForRequest(int requested) const {
  // Returns the mode to set, or -1 for a refusal. A VGA takes 0-7 and 13-19, an EGA with a colour
  // display 0-6 and 13-16, and an EGA with a monochrome one sets only 7 or 15.
  const bool standard = (requested >= 0 && requested <= 7) || (requested >= 13 && requested <= 19);
  if (vga()) return standard ? requested : -1;
  if (monochromeDisplay()) {
    if (requested == 7 || requested == 15) return requested;
    // The ROM answers a colour mode on a monochrome display with mode 7.
    const bool colour =
        (requested >= 0 && requested <= 6) || requested == 13 || requested == 14 || requested == 16;
    return colour ? 7 : -1;
  }
  return (requested >= 0 && requested <= 6) || (requested >= 13 && requested <= 16) ? requested
                                                                                    : -1;
}

// The height doubles as the choice of font in LoadFont, so the results are limited to 8, 14 and
// 16.
int EgaVga::CharacterHeight(int mode) const {
  switch (mode) {
    case 0:
    case 1:
    case 2:
    case 3:
      if (vga()) return 16;
      return config().display == DisplayKind::kCgaColour ? 8 : 14;
    case 7:
    case 15:
    case 16:
      return 14;
    case 17:
    case 18:
      return 16;
    default:
      return 8;
  }
}

// The first two sets define only 64 entries of their own; from 64 on they share the branches of
// the 256-colour set.
void EgaVga::LoadDefaultDac(DacSet set) {
  // The 64 colours of the EGA palette (rgbRGB), the monochrome levels (bit 3
  // video, bit 4 intensity), or the VGA's 256-colour set: the 16 IRGB
  // colours, a grey ramp, then hues in three brightnesses.
  for (int i = 0; i < 256; ++i) {
    Rgb colour;
    if (set == DacSet::kEgaColours && i < 64) {
      colour = EgaColour(static_cast<uint8_t>(i));
    } else if (set == DacSet::kMonochrome && i < 64) {
      // Entry 0x08 gives 0xAA, 0x10 gives 0x55, and 0x18 with both bits gives 0xFF.
      const uint8_t level = static_cast<uint8_t>(((i >> 3) & 1) * 0xAA + ((i >> 4) & 1) * 0x55);
      colour = {level, level, level};
    } else if (i < 16) {
      colour = kIrgbColours[i];
    } else if (i < 32) {
      const uint8_t level = static_cast<uint8_t>((i - 16) * 17);
      colour = {level, level, level};
    } else if (i < 248) {
      // The 216 entries from 32 to 247 are nine shades of 24 hues each. High falls from 255 to 175
      // to 95 every three shades, while low goes from 0 to a quarter and then half of high.
      const int hue = (i - 32) % 24;
      const int shade = (i - 32) / 24;  // 0..8: brightness x saturation
      const int high = 255 - (shade / 3) * 80;
      const int low = (shade % 3) * high / 4;
      const int sector = hue / 4, step = hue % 4;
      // Each sector of four hues moves one component between low and high, so the hues join up
      // into a circle. Entry 33 has shade 0, sector 0 and step 1: rising is 63, and the colour is
      // (255, 63, 0).
      const int rising = low + (high - low) * step / 4;
      const int falling = high - (high - low) * step / 4;
      int rgb[3];
      switch (sector) {
        case 0:
          rgb[0] = high, rgb[1] = rising, rgb[2] = low;
          break;
        case 1:
          rgb[0] = falling, rgb[1] = high, rgb[2] = low;
          break;
        case 2:
          rgb[0] = low, rgb[1] = high, rgb[2] = rising;
          break;
        case 3:
          rgb[0] = low, rgb[1] = falling, rgb[2] = high;
          break;
        case 4:
          rgb[0] = rising, rgb[1] = low, rgb[2] = high;
          break;
        default:
          rgb[0] = high, rgb[1] = low, rgb[2] = falling;
          break;
      }
      colour = {static_cast<uint8_t>(rgb[0]), static_cast<uint8_t>(rgb[1]),
                static_cast<uint8_t>(rgb[2])};
    }
    dac_.SetEntry(i, To6Bit(colour.r), To6Bit(colour.g), To6Bit(colour.b));
  }
}

// Uses plane 2 as the character generator, in the layout that ShownText hands on with a stride of
// 32. The range is marked as written so that the next clear removes the glyphs.
void EgaVga::LoadFont(int height) {
  const uint8_t* font = height == 8 ? kFont8x8 : height == 14 ? kFont8x14 : kFont8x16;
  // Each character takes 32 bytes of plane 2: its rows, then zeros.
  uint8_t* glyphs = plane(2);
  for (int c = 0; c < 256; ++c, glyphs += 32) {
    std::memcpy(glyphs, font + c * height, height);
    std::memset(glyphs + height, 0, 32 - height);
  }
  MarkWritten(0, 256 * 32);
}

// Puts the card in the state the BIOS leaves after a mode set. The mode must be one that
// FindModeInfo knows, as its entry is used unchecked.
void EgaVga::ProgramMode(int mode, bool clearMemory) {
  const ModeInfo* info = FindModeInfo(mode);
  mode_ = mode;
  const bool text = info->layout == ModeLayout::kText;
  const bool monochromeMode = mode == 7 || mode == 15;
  const int charHeight = CharacterHeight(mode);
  // Eight-row characters on 25 rows also make 200 lines. This only affects the EGA's choice of
  // palette.
  const bool lines200 = info->layout != ModeLayout::kText ? info->height == 200 : charHeight == 8;

  // On the hardware bit 0 chooses between the colour and monochrome port addresses: set in 0x63,
  // clear in 0xA6.
  misc_ = (monochromeDisplay() || monochromeMode) ? 0xA6 : 0x63;

  sequencer_.reset = 0x03;
  // 9-dot or 8-dot characters
  sequencer_.clockingMode = (text && (vga() || mode == 7)) ? 0x00 : 0x01;
  sequencer_.characterMapSelect = 0x00;
  GraphicsRegisters graphics;
  graphics.miscellaneous = 0x05;
  graphics.colourDontCare = 0x0F;
  switch (info->layout) {
    case ModeLayout::kText:
      // Memory mode 0x02 selects odd/even addressing, which with map mask 0x03 splits characters
      // and attributes between planes 0 and 1. Mode 7 gets the window at B0000h, the other text
      // modes the one at B8000h.
      sequencer_.mapMask = 0x03, sequencer_.memoryMode = 0x02;
      graphics.mode = 0x10, graphics.miscellaneous = mode == 7 ? 0x0A : 0x0E;
      graphics.colourDontCare = 0x00;
      break;
    case ModeLayout::kCga:
      if (mode == 6) {
        // Mode 6 has one bit per dot, so it uses plane 0 alone with sequential addressing; modes 4
        // and 5 keep the odd/even split. ScanOutCgaRows depends on both layouts.
        sequencer_.mapMask = 0x01, sequencer_.memoryMode = 0x06;
        graphics.mode = 0x00, graphics.miscellaneous = 0x0D;
      } else {
        sequencer_.mapMask = 0x03, sequencer_.memoryMode = 0x02;
        graphics.mode = 0x30, graphics.miscellaneous = 0x0F;
      }
      graphics.colourDontCare = 0x00;
      break;
    case ModeLayout::kPlanar:
      sequencer_.mapMask = 0x0F, sequencer_.memoryMode = 0x06;
      break;
    case ModeLayout::kLinear256:
      sequencer_.mapMask = 0x0F, sequencer_.memoryMode = 0x0E;
      graphics.mode = 0x40;
      break;
  }
  graphics.bitMask = 0xFF;
  // Replaces all the graphics registers at once, so decoding_ is out of date from here until
  // UpdateDecoding near the end.
  graphics_ = graphics;
  graphicsIndex_ = kGraphicsBitMask;  // the ROM loads the registers in order

  // A VGA on a monochrome display keeps the colour palette in colour modes, because DacColour
  // turns its colours grey later.
  const uint8_t* palette = (monochromeDisplay() && !vga()) || monochromeMode ? kPaletteMono
                           : (!vga() && lines200)                            ? kPalette200
                                                                             : kPalette350;
  std::memcpy(attributes_.palette, palette, 16);
  uint8_t attributeMode = 0x01;
  if (text)
    attributeMode = static_cast<uint8_t>(0x08 | (vga() ? 0x04 : 0x00) | (mode == 7 ? 0x06 : 0));
  if (info->layout == ModeLayout::kLinear256) attributeMode = 0x41;
  attributes_.modeControl = attributeMode;
  attributes_.overscan = 0x00;
  // Mode 15 shows planes 0 and 2 and mode 17 plane 0 only; scan-out ignores what the other planes
  // hold.
  attributes_.colourPlaneEnable = mode == 15 ? 0x05 : mode == 17 ? 0x01 : 0x0F;
  attributes_.horizontalPanning = 0x00;
  attributes_.colourSelect = 0x00;
  attributeIndex_ = 0x20;
  attributeFlipFlop_ = false;

  // Clearing the registers also returns the start address to 0, so a scrolled or flipped screen
  // does not carry over into the new mode.
  for (int r = 0; r < 25; ++r) crtc_.set(r, 0);
  crtc_.set(kCrtcHorizontalDisplayed, static_cast<uint8_t>(info->columns - 1));
  crtc_.set(kCrtcMaximumScanLine,
            static_cast<uint8_t>(text ? charHeight - 1 : (info->height == 200 ? 1 : 0)));
  // The cursor covers the last two rows of the cell, 14 and 15 of a 16-row one.
  crtc_.set(kCrtcCursorStart, static_cast<uint8_t>(charHeight - 2));
  crtc_.set(kCrtcCursorEnd, static_cast<uint8_t>(charHeight - 1));
  crtc_.set(kCrtcUnderlineLocation, static_cast<uint8_t>(charHeight - 1));

  if (vga()) {
    LoadDefaultDac(info->layout == ModeLayout::kLinear256 ? DacSet::k256Colours
                   : monochromeMode                       ? DacSet::kMonochrome
                                                          : DacSet::kEgaColours);
  }
  dac_.ResetMask();
  cgaModeControl_ = info->modeControl;
  cgaColourSelect_ = info->palette;

  // Outside the range from dirtyFrom_ to dirtyTo_, plane p is taken to hold fill_[p] already. This
  // is why each change to the planes has to be marked: an unmarked one would survive the clear.
  if (clearMemory) {
    for (int p = 0; p < 4; ++p) {
      // Text memory is filled with spaces in plane 0 and the normal attribute 0x07 in plane 1.
      const uint8_t fill = !text ? 0x00 : p == 0 ? 0x20 : p == 1 ? 0x07 : 0x00;
      if (fill != fill_[p]) {
        std::memset(plane(p), fill, kPlaneSize);
        fill_[p] = fill;
      } else if (dirtyFrom_ < dirtyTo_) {
        std::memset(plane(p) + dirtyFrom_, fill, dirtyTo_ - dirtyFrom_);
      }
    }
    // An empty range, set only after the loop because all four planes share it. A start at the top
    // and an end at 0 let the next write set both bounds.
    dirtyFrom_ = kPlaneBytes;
    dirtyTo_ = 0;
  }
  // Has to follow the clear, which would wipe the glyphs, and the reset of the range, which would
  // forget that they were written. It also runs when memory is kept.
  if (text) LoadFont(charHeight);
  latches_ = 0;
  UpdateDecoding();
  NoteChange();
}

// ---- scan-out ----

Rgb EgaVga::DacColour(int index) const {
  const uint8_t* entry = dac_.Shown(index);
  // Stretches six bits to eight so that 63 becomes a full 255; 42 becomes 170.
  auto level = [](uint8_t six) { return static_cast<uint8_t>((six & 0x3F) * 255 / 63); };
  Rgb colour{level(entry[0]), level(entry[1]), level(entry[2])};
  return monochromeDisplay() ? Grey(colour) : colour;
}

// Looks up a 4-bit dot value through the attribute palette, then through the DAC on a VGA or
// straight to a display colour on an EGA.
Rgb EgaVga::ColourOf(int value) const {
  const uint8_t entry = attributes_.palette[value & 15];
  if (vga()) {
    const uint8_t select = attributes_.colourSelect;
    // With bit 7 of the mode control set, colour select supplies the upper four index bits;
    // otherwise it supplies only the top two. Palette entry 0x14 with colour select 0x03 gives
    // index 0x34 in the first case and 0x14 in the second.
    const int index = (attributes_.modeControl & 0x80) ? ((select & 0x0F) << 4) | (entry & 0x0F)
                                                       : ((select & 0x0C) << 4) | (entry & 0x3F);
    return DacColour(index);
  }
  if (monochromeDisplay()) {
    // Bit 3 is the video signal, bit 4 the intensity.
    switch ((entry >> 3) & 3) {
      case 1:
        return kMonoNormal;
      case 3:
        return kMonoIntense;
      case 2:
        return Rgb{0x55, 0x55, 0x55};
      default:
        return Rgb{};
    }
  }
  const ModeInfo* info = FindModeInfo(mode_);
  const bool lines200 = config().display == DisplayKind::kCgaColour ||
                        (info->layout != ModeLayout::kText && info->height == 200);
  // Only four bits of the entry count with 200 lines; otherwise all six form the colour.
  if (lines200) return kIrgbColours[(entry & 7) | ((entry & 0x10) ? 8 : 0)];
  return EgaColour(entry);
}

// The colours set here must match the indexes that ScanOutRows writes for the same layout. The
// 256-colour layout skips the attribute palette and goes straight to the DAC.
void EgaVga::DescribePicture(PictureFormat* format) const {
  const ModeInfo* info = FindModeInfo(mode_);
  switch (info->layout) {
    case ModeLayout::kText: {
      Rgb colours[16];
      TextColours(colours);
      DescribeTextScreen(ShownText(), colours, format);
      break;
    }
    case ModeLayout::kCga:
      DescribeCgaGraphics(CgaModeControl(), cgaColourSelect_, monochromeDisplay(), format);
      break;
    case ModeLayout::kPlanar:
      StartFormat(format, info->width, info->height, 16);
      for (int i = 0; i < 16; ++i) SetColour(format, i, ColourOf(i));
      break;
    case ModeLayout::kLinear256:
      StartFormat(format, 320, 200, 256);
      for (int i = 0; i < 256; ++i) SetColour(format, i, DacColour(i));
      break;
  }
}

void EgaVga::ScanOutRows(const PictureBand& band) const {
  switch (FindModeInfo(mode_)->layout) {
    case ModeLayout::kText:
      DrawTextRows(ShownText(), band);
      break;
    case ModeLayout::kCga:
      ScanOutCgaRows(band);
      break;
    case ModeLayout::kPlanar:
      ScanOutPlanarRows(band);
      break;
    case ModeLayout::kLinear256:
      ScanOutLinearRows(band);
      break;
  }
}

void EgaVga::ListTextCells(IndexedPicture* picture) const {
  if (FindModeInfo(mode_)->layout != ModeLayout::kText) return;
  Rgb colours[16];
  TextColours(colours);
  // The qualification is needed because this method hides the free function of the same name.
  platform::ListTextCells(ShownText(), colours, picture);
}

TextScreen EgaVga::ShownText() const {
  const ModeInfo* info = FindModeInfo(mode_);
  TextScreen screen;
  screen.columns = info->columns;
  screen.rows = info->rows;
  screen.cellWidth = (sequencer_.clockingMode & 1) ? 8 : 9;
  // The cell size is the mode's: a program that loads other timing values
  // into the CRT controller (the Hercules table, say) garbles a real screen
  // but does not change the size of the picture here.
  screen.cellHeight = CharacterHeight(mode_);
  screen.glyphs = plane(2);
  screen.glyphStride = 32;
  screen.blink = (attributes_.modeControl & 0x08) != 0;
  screen.monochrome = (attributes_.modeControl & 0x02) != 0;
  // Limited to the cell's last row, so a register value beyond the cell still gives a visible
  // underline.
  screen.underlineRow = std::min(crtc_.reg(kCrtcUnderlineLocation) & 0x1F, screen.cellHeight - 1);
  // Characters in plane 0, attributes in plane 1, at the even positions.
  screen.characters = plane(0);
  screen.attributes = plane(1);
  // The start address counts cells, while the cells lie at even positions: an address of 80 begins
  // at position 160.
  screen.firstCell = crtc_.startAddress() * 2u;
  screen.cellMask = kPlaneSize - 1;
  return screen;
}

void EgaVga::TextColours(Rgb colours[16]) const {
  for (int i = 0; i < 16; ++i) colours[i] = ColourOf(i);
}

// Only bit 3, the video enable, follows what the program wrote to the port; the other bits stay
// those of the mode that was set.
uint8_t EgaVga::CgaModeControl() const {
  return static_cast<uint8_t>((FindModeInfo(mode_)->modeControl & ~0x08) |
                              (cgaModeControl_ & 0x08));
}

void EgaVga::ScanOutCgaRows(const PictureBand& band) const {
  // The bytes as the processor sees them at B800h: in mode 6 plane 0's, in
  // modes 4 and 5 the even ones from plane 0 and the odd ones from plane 1.
  const uint8_t* planes[2] = {plane(0), plane(1)};
  // One buffer serves all rows in modes 4 and 5, so a row's pointer holds only until the next call
  // of rowStart. Mode 6 points straight into the plane.
  uint8_t row[80];
  auto rowStart = [this, &planes, &row](int y) -> const uint8_t* {
    const uint32_t start = CgaRowOffset(y);
    if (mode_ == 6) return planes[0] + start;
    for (uint32_t b = 0; b < 80; ++b) {
      const uint32_t o = start + b;
      // The low address bit picks the plane and is then cleared, as in Locate: byte 5 of the
      // window is plane 1's position 4.
      row[b] = planes[o & 1][o & ~1u];
    }
    return row;
  };
  DrawCgaRows(CgaModeControl(), rowStart, band);
}

void EgaVga::ScanOutPlanarRows(const PictureBand& band) const {
  const int bytesPerRow = band.width / 8;
  const uint32_t start = crtc_.startAddress();
  // The colour plane enable register drops the planes it does not enable.
  const uint64_t enabled = (attributes_.colourPlaneEnable & 0x0F) * kEveryByte;
  const uint8_t* planes[4] = {plane(0), plane(1), plane(2), plane(3)};
  auto eightDots = [&planes, enabled](uint32_t at) {
    // Each of the eight result bytes is one dot, with plane p supplying bit p. With 0x80 in planes
    // 0 and 2 and zero in the others, the dot of bit 7 gets 1 + 4 = 5.
    const uint64_t values = kDotsOfByte[planes[0][at]] | kDotsOfByte[planes[1][at]] << 1 |
                            kDotsOfByte[planes[2][at]] << 2 | kDotsOfByte[planes[3][at]] << 3;
    return values & enabled;
  };
  for (int y = band.first; y < band.first + band.count; ++y) {
    uint8_t* dots = band.Row(y);
    int b = 0;
    // Screens are mostly even ground: where eight bytes of each plane repeat
    // one byte, the eight bytes' dots repeat the first byte's.
    for (; b + 8 <= bytesPerRow; b += 8, dots += 64) {
      const uint32_t at = (start + y * bytesPerRow + b) & (kPlaneSize - 1);
      // A load of eight bytes must not run past the plane. The loop below finishes the row from
      // the same b and dots, wrapping each position by itself.
      if (at + 8 > kPlaneSize) break;  // the planes wrap round inside
      bool repeats = true;
      for (int p = 0; p < 4; ++p) {
        const uint64_t word = LoadEightDots(planes[p] + at);
        repeats = repeats && word == (word & 0xFF) * kEveryByte;
      }
      if (repeats) {
        const uint64_t values = eightDots(at);
        for (int k = 0; k < 8; ++k) StoreEightDots(dots + 8 * k, values);
        continue;
      }
      for (int k = 0; k < 8; ++k) StoreEightDots(dots + 8 * k, eightDots(at + k));
    }
    for (; b < bytesPerRow; ++b, dots += 8) {
      StoreEightDots(dots, eightDots((start + y * bytesPerRow + b) & (kPlaneSize - 1)));
    }
  }
}

namespace {

// The colour values (bit v for value v) of the dots that `valid` marks,
// dot k of plane p being bit k of words[p]: each value's dots are the ones
// whose plane bits spell it, found for all sixteen values at once.
uint32_t ColoursOfDots(const uint64_t words[4], uint64_t valid) {
  // A value is split into its low two bits, from planes 0 and 1, and its high two, from planes 2
  // and 3; a dot in both low[l] and high[h] has value 4h + l. A dot set in planes 0 and 2 lies in
  // low[1] and high[1], which sets bit 5.
  const uint64_t low[4] = {~words[0] & ~words[1], words[0] & ~words[1], ~words[0] & words[1],
                           words[0] & words[1]};
  // Masking the high half is enough, as every result is ANDed with it. Without it the unused bits
  // of a single byte would pass for dots of colour 0.
  const uint64_t high[4] = {(~words[2] & ~words[3]) & valid, (words[2] & ~words[3]) & valid,
                            (~words[2] & words[3]) & valid, (words[2] & words[3]) & valid};
  uint32_t colours = 0;
  for (int h = 0; h < 4; ++h) {
    const uint32_t four = static_cast<uint32_t>((low[0] & high[h]) != 0) |
                          static_cast<uint32_t>((low[1] & high[h]) != 0) << 1 |
                          static_cast<uint32_t>((low[2] & high[h]) != 0) << 2 |
                          static_cast<uint32_t>((low[3] & high[h]) != 0) << 3;
    colours |= four << (4 * h);
  }
  return colours;
}

}  // namespace

bool EgaVga::ListUsedIndices(bool used[256]) const {
  const ModeInfo* info = FindModeInfo(mode_);
  if (info->layout != ModeLayout::kPlanar) return false;
  // The positions the picture shows, as ScanOutPlanarRows takes them, eight
  // at a time: a plane not enabled gives zeros. Eight positions whose dots
  // are all of colours found already add none; only where some dot is not
  // are the colours of the dots worked out.
  const int bytesPerRow = info->width / 8;
  const uint32_t start = crtc_.startAddress();
  const uint8_t enabled = attributes_.colourPlaneEnable & 0x0F;
  uint64_t planeMask[4];
  for (int p = 0; p < 4; ++p) planeMask[p] = ((enabled >> p) & 1) ? ~0ull : 0;
  const uint8_t* const base = plane(0);
  uint32_t colours = 0;
  // Each colour found: all ones where a plane's bit must be 0 for it.
  uint64_t flips[16][4];
  int found = 0;
  auto add = [&](const uint64_t words[4], uint64_t valid) {
    uint64_t other = valid;  // the dots of no colour found yet
    for (int c = 0; c < found && other != 0; ++c) {
      other &= ~((words[0] ^ flips[c][0]) & (words[1] ^ flips[c][1]) & (words[2] ^ flips[c][2]) &
                 (words[3] ^ flips[c][3]));
    }
    if (other == 0) return;
    const uint32_t fresh = ColoursOfDots(words, other) & ~colours;
    colours |= fresh;
    for (int v = 0; v < 16; ++v) {
      if (((fresh >> v) & 1) == 0) continue;
      for (int p = 0; p < 4; ++p) flips[found][p] = ((v >> p) & 1) ? 0 : ~0ull;
      ++found;
    }
  };
  // Eight positions like the eight before add nothing either.
  uint64_t last[4] = {};
  bool lastKnown = false;
  for (int y = 0; y < info->height; ++y) {
    for (int b = 0; b < bytesPerRow;) {
      const uint32_t at = (start + y * bytesPerRow + b) & (kPlaneSize - 1);
      uint64_t words[4];
      if (b + 8 <= bytesPerRow && at + 8 <= kPlaneSize) {
        const uint8_t* const eight = base + at;
        words[0] = LoadEightDots(eight) & planeMask[0];
        words[1] = LoadEightDots(eight + kPlaneBytes) & planeMask[1];
        words[2] = LoadEightDots(eight + 2 * kPlaneBytes) & planeMask[2];
        words[3] = LoadEightDots(eight + 3 * kPlaneBytes) & planeMask[3];
        b += 8;
        if (lastKnown && ((words[0] ^ last[0]) | (words[1] ^ last[1]) | (words[2] ^ last[2]) |
                          (words[3] ^ last[3])) == 0) {
          continue;
        }
        std::memcpy(last, words, sizeof last);
        lastKnown = true;
        add(words, ~0ull);
        continue;
      }
      // One position: where the planes wrap round, or at the end of a row.
      for (int p = 0; p < 4; ++p) words[p] = base[p * kPlaneBytes + at] & planeMask[p];
      add(words, 0xFF);
      ++b;
    }
  }
  for (int v = 0; v < 16; ++v) used[v] = used[v] || ((colours >> v) & 1) != 0;
  return true;
}

namespace {

// Eight bytes as a word, the first byte highest: eight positions' dots in
// the order they are shown, the first dot in the top bit.
uint64_t LoadHighFirst(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, 8);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}
void StoreHighFirst(uint64_t word, uint8_t* bytes) {
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  std::memcpy(bytes, &word, 8);
}

// The bits of a byte spread apart, bit i to bit i * step.
template <int Step>
constexpr std::array<uint32_t, 256> SpreadBits() {
  std::array<uint32_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    for (int i = 0; i < 8; ++i) table[byte] |= static_cast<uint32_t>((byte >> i) & 1) << (i * Step);
  }
  return table;
}
constexpr std::array<uint32_t, 256> kSpreadTwo = SpreadBits<2>();
constexpr std::array<uint32_t, 256> kSpreadFour = SpreadBits<4>();

// The planes' dots of a planar row as a PNG file's indices: each bit of the
// file's index is set where the dot's colour value has a file index with
// that bit, and the dots of colour value v are those where every plane's
// bit is v's bit (a plane not enabled giving zeros). Only the colour values
// whose index is not 0 add any bits.
template <int Depth>
class PlanarRowPacker {
 public:
  PlanarRowPacker(const uint8_t indexOf[256], uint8_t enabled) {
    for (int p = 0; p < 4; ++p) planeMask_[p] = ((enabled >> p) & 1) ? ~0ull : 0;
    for (int v = 0; v < 16; ++v) {
      if (indexOf[v] == 0 || (v & ~enabled) != 0) continue;  // no bits, or no dot of it
      Colour& colour = colours_[count_++];
      for (int p = 0; p < 4; ++p) colour.flip[p] = ((v >> p) & 1) ? 0 : ~0ull;
      for (int k = 0; k < 4; ++k) colour.bit[k] = ((indexOf[v] >> k) & 1) ? ~0ull : 0;
    }
  }

  // The row of bytesPerRow positions from `start` on, round the end of the
  // planes, into to[0] onwards.
  void Pack(const uint8_t* planes, uint32_t start, int bytesPerRow, uint8_t* to) const {
    const uint8_t* const p0 = planes;
    const uint8_t* const p1 = planes + kPlaneBytes;
    const uint8_t* const p2 = planes + 2 * kPlaneBytes;
    const uint8_t* const p3 = planes + 3 * kPlaneBytes;
    for (int b = 0; b < bytesPerRow;) {
      const uint32_t at = (start + b) & (kPlaneBytes - 1);
      if (b + 8 <= bytesPerRow && at + 8 <= kPlaneBytes) {
        PackEight(LoadHighFirst(p0 + at) & planeMask_[0], LoadHighFirst(p1 + at) & planeMask_[1],
                  LoadHighFirst(p2 + at) & planeMask_[2], LoadHighFirst(p3 + at) & planeMask_[3], 8,
                  to + b * Depth);
        b += 8;
        continue;
      }
      // One position: where the planes wrap round, or at the end of a row.
      PackEight((uint64_t{p0[at]} << 56) & planeMask_[0], (uint64_t{p1[at]} << 56) & planeMask_[1],
                (uint64_t{p2[at]} << 56) & planeMask_[2], (uint64_t{p3[at]} << 56) & planeMask_[3],
                1, to + b * Depth);
      ++b;
    }
  }

 private:
  static constexpr uint32_t kPlaneBytes = 0x10000;
  struct Colour {
    uint64_t flip[4];  // all ones where the plane's bit must be 0
    uint64_t bit[4];   // all ones where the file's index has the bit
  };

  // The dots of `positions` positions (their bits from the top down) of
  // the four planes' words.
  void PackEight(uint64_t w0, uint64_t w1, uint64_t w2, uint64_t w3, int positions,
                 uint8_t* to) const {
    uint64_t bits0 = 0, bits1 = 0, bits2 = 0, bits3 = 0;
    for (int c = 0; c < count_; ++c) {
      const Colour& colour = colours_[c];
      const uint64_t dots = (w0 ^ colour.flip[0]) & (w1 ^ colour.flip[1]) & (w2 ^ colour.flip[2]) &
                            (w3 ^ colour.flip[3]);
      bits0 |= dots & colour.bit[0];
      if constexpr (Depth >= 2) bits1 |= dots & colour.bit[1];
      if constexpr (Depth >= 4) {
        bits2 |= dots & colour.bit[2];
        bits3 |= dots & colour.bit[3];
      }
    }
    if constexpr (Depth == 1) {
      if (positions == 8) {
        StoreHighFirst(bits0, to);
      } else {
        to[0] = static_cast<uint8_t>(bits0 >> 56);
      }
      return;
    }
    for (int b = 0; b < positions; ++b) {
      const int shift = 56 - 8 * b;
      if constexpr (Depth == 2) {
        const uint32_t pair =
            kSpreadTwo[(bits1 >> shift) & 0xFF] << 1 | kSpreadTwo[(bits0 >> shift) & 0xFF];
        to[2 * b] = static_cast<uint8_t>(pair >> 8);
        to[2 * b + 1] = static_cast<uint8_t>(pair);
      } else {
        const uint32_t four =
            kSpreadFour[(bits3 >> shift) & 0xFF] << 3 | kSpreadFour[(bits2 >> shift) & 0xFF] << 2 |
            kSpreadFour[(bits1 >> shift) & 0xFF] << 1 | kSpreadFour[(bits0 >> shift) & 0xFF];
        for (int k = 0; k < 4; ++k) to[4 * b + k] = static_cast<uint8_t>(four >> (24 - 8 * k));
      }
    }
  }

  uint64_t planeMask_[4];
  Colour colours_[16];
  int count_ = 0;
};

}  // namespace

bool EgaVga::PackRows(int first, int count, int depth, const uint8_t indexOf[256], uint8_t* to,
                      std::size_t stride) const {
  const ModeInfo* info = FindModeInfo(mode_);
  if (info->layout != ModeLayout::kPlanar || first < 0 || count < 0 ||
      first + count > info->height) {
    return false;
  }
  const int bytesPerRow = info->width / 8;
  const uint32_t start = crtc_.startAddress() + static_cast<uint32_t>(first) * bytesPerRow;
  const uint8_t enabled = attributes_.colourPlaneEnable & 0x0F;
  auto pack = [&](const auto& packer) {
    for (int i = 0; i < count; ++i) {
      packer.Pack(plane(0), start + static_cast<uint32_t>(i) * bytesPerRow, bytesPerRow,
                  to + i * stride);
    }
    return true;
  };
  switch (depth) {
    case 1:
      return pack(PlanarRowPacker<1>(indexOf, enabled));
    case 2:
      return pack(PlanarRowPacker<2>(indexOf, enabled));
    case 4:
      return pack(PlanarRowPacker<4>(indexOf, enabled));
    default:
      return false;
  }
}

bool EgaVga::ListChangedRows(uint64_t since, uint8_t* rows) const {
  const ModeInfo* info = FindModeInfo(mode_);
  if (info->layout != ModeLayout::kPlanar) return false;
  // Row y shows the positions from the start address on, bytesPerRow of
  // them, as ScanOutPlanarRows takes them (round the end of the planes).
  const uint32_t bytesPerRow = info->width / 8;
  const uint32_t start = crtc_.startAddress();
  const uint32_t height = info->height;
  auto markRows = [&](uint32_t from, uint32_t to) {  // positions from the start address on
    for (uint32_t y = from / bytesPerRow; y <= (to - 1) / bytesPerRow && y < height; ++y) {
      rows[y] = 1;
    }
  };
  return VisitWrittenSince(since, [&](uint32_t from, uint32_t to) {
    const uint32_t shown = (from - start) & (kPlaneSize - 1);
    const uint32_t end = shown + (to - from);
    markRows(shown, std::min(end, kPlaneSize));
    if (end > kPlaneSize) markRows(0, end - kPlaneSize);
  });
}

void EgaVga::ScanOutLinearRows(const PictureBand& band) const {
  for (int y = band.first; y < band.first + band.count; ++y) {
    uint8_t* dots = band.Row(y);
    for (uint32_t x = 0; x < 320; ++x) {
      const uint32_t offset = static_cast<uint32_t>(y) * 320 + x;
      dots[x] = plane(static_cast<int>(offset & 3))[offset & (kPlaneSize - 4)];
    }
  }
}

}  // namespace platform
