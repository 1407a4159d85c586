#include "platform/ega_vga.h"

#include <algorithm>
#include <cstring>

#include "platform/bios_modes.h"
#include "platform/fonts.h"
#include "platform/render.h"

namespace platform {

namespace {

constexpr uint32_t kPlaneSize = 0x10000;

// Attribute palettes the ROM loads.
constexpr uint8_t kPalette350[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                     0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
constexpr uint8_t kPalette200[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                     0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
constexpr uint8_t kPaletteMono[16] = {0x00, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08,
                                      0x10, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18};

uint8_t RotateRight(uint8_t value, int count) {
  count &= 7;
  return count == 0 ? value : static_cast<uint8_t>((value >> count) | (value << (8 - count)));
}

uint8_t Combine(uint8_t data, uint8_t latch, int function) {
  switch (function) {
    case 1:
      return data & latch;
    case 2:
      return data | latch;
    case 3:
      return data ^ latch;
    default:
      return data;
  }
}

uint8_t Spread(uint8_t bits, int plane) { return ((bits >> plane) & 1) ? 0xFF : 0x00; }

uint8_t To6Bit(uint8_t level) { return static_cast<uint8_t>(level >> 2); }

Rgb Grey(Rgb colour) {
  const uint8_t level =
      static_cast<uint8_t>((colour.r * 30 + colour.g * 59 + colour.b * 11 + 50) / 100);
  return {level, level, level};
}

}  // namespace

EgaVga::EgaVga(const CardConfig& config)
    : Adapter(config),
      crtc_(config.kind == CardKind::kVga ? Crtc6845::kAllRegisters : Crtc6845::kEgaCrtc),
      beam_(config.retraceRuns) {
  for (auto& plane : planes_) plane.assign(kPlaneSize, 0);
  LoadDefaultDac(DacSet::kEgaColours);
}

bool EgaVga::monochromeDisplay() const {
  return config().display == DisplayKind::kMonochrome ||
         config().display == DisplayKind::kAnalogMonochrome;
}

// ---- memory ----

bool EgaVga::WindowOffset(uint32_t address, uint32_t* offset) const {
  static constexpr uint32_t kBase[4] = {0xA0000, 0xA0000, 0xB0000, 0xB8000};
  static constexpr uint32_t kSize[4] = {0x20000, 0x10000, 0x8000, 0x8000};
  const int map = (graphics_[6] >> 2) & 3;
  if (address < kBase[map] || address >= kBase[map] + kSize[map]) return false;
  *offset = address - kBase[map];
  return true;
}

bool EgaVga::Decodes(uint32_t address) const {
  uint32_t offset;
  return WindowOffset(address, &offset);
}

EgaVga::Target EgaVga::Locate(uint32_t offset) const {
  Target target;
  const uint8_t mapMask = sequencer_[2] & 0x0F;
  const uint8_t memoryMode = sequencer_[4];
  if (vga() && (memoryMode & 0x08)) {  // chain 4
    target.position = offset & (kPlaneSize - 4);
    target.writePlanes = mapMask & (1u << (offset & 3));
    target.readPlane = static_cast<int>(offset & 3);
  } else if ((memoryMode & 0x04) == 0) {  // odd/even: the address's low bit picks the plane
    target.position = offset & (kPlaneSize - 2);
    target.writePlanes = mapMask & ((offset & 1) ? 0x0A : 0x05);
    target.readPlane =
        (graphics_[5] & 0x10) ? ((graphics_[4] & 2) | (offset & 1)) : (graphics_[4] & 3);
  } else {
    target.position = offset & (kPlaneSize - 1);
    target.writePlanes = mapMask;
    target.readPlane = graphics_[4] & 3;
  }
  return target;
}

uint8_t EgaVga::ReadResult(const Target& target, const uint8_t latches[4]) const {
  if ((graphics_[5] & 0x08) == 0) return latches[target.readPlane];
  // Read mode 1: a 1 for each pixel whose colour matches the colour compare
  // register in every plane the colour don't care register keeps.
  uint8_t result = 0xFF;
  for (int p = 0; p < 4; ++p) {
    if ((graphics_[7] >> p) & 1)
      result &= static_cast<uint8_t>(~(latches[p] ^ Spread(graphics_[2], p)));
  }
  return result;
}

uint8_t EgaVga::Read(uint32_t address) {
  uint32_t offset;
  if (!WindowOffset(address, &offset)) return 0xFF;
  const Target target = Locate(offset);
  for (int p = 0; p < 4; ++p) latches_[p] = planes_[p][target.position];
  return ReadResult(target, latches_);
}

uint8_t EgaVga::Peek(uint32_t address) const {
  uint32_t offset;
  if (!WindowOffset(address, &offset)) return 0xFF;
  const Target target = Locate(offset);
  uint8_t latches[4];
  for (int p = 0; p < 4; ++p) latches[p] = planes_[p][target.position];
  return ReadResult(target, latches);
}

void EgaVga::Write(uint32_t address, uint8_t value) {
  uint32_t offset;
  if (!WindowOffset(address, &offset)) return;
  const Target target = Locate(offset);
  WritePlanes(target.position, target.writePlanes, value);
}

void EgaVga::WritePlanes(uint32_t position, uint8_t planes, uint8_t value) {
  int writeMode = graphics_[5] & 3;
  if (writeMode == 3 && !vga()) writeMode = 0;  // the EGA has no write mode 3
  const int function = (graphics_[3] >> 3) & 3;
  const uint8_t rotated = RotateRight(value, graphics_[3] & 7);
  bool changed = false;
  for (int p = 0; p < 4; ++p) {
    if (((planes >> p) & 1) == 0) continue;
    uint8_t data;
    uint8_t mask = graphics_[8];
    switch (writeMode) {
      case 1:  // the latches go back as they were read
        data = latches_[p];
        mask = 0xFF;
        break;
      case 2:  // bit p of the processor's byte fills plane p
        data = Combine(Spread(value, p), latches_[p], function);
        break;
      case 3:  // set/reset through a mask made of the rotated byte
        data = Combine(Spread(graphics_[0], p), latches_[p], function);
        mask &= rotated;
        break;
      default: {
        const uint8_t source = ((graphics_[1] >> p) & 1) ? Spread(graphics_[0], p) : rotated;
        data = Combine(source, latches_[p], function);
        break;
      }
    }
    const uint8_t result = static_cast<uint8_t>((data & mask) | (latches_[p] & ~mask));
    if (planes_[p][position] != result) {
      planes_[p][position] = result;
      changed = true;
    }
  }
  if (changed) NoteChange();
}

// ---- ports ----

bool EgaVga::DecodesPort(uint16_t port) const {
  const uint16_t base = CrtcPort();
  if (port == base || port == base + 1 || port == base + 6) return true;
  if (port == 0x3D8 || port == 0x3D9) return colourPorts() && cgaCompatible();
  if (port < 0x3C0 || port > 0x3CF) return false;
  if (vga()) return port != 0x3CB && port != 0x3CD;
  switch (port) {
    case 0x3C0:
    case 0x3C2:
    case 0x3C4:
    case 0x3C5:
    case 0x3CA:
    case 0x3CC:
    case 0x3CE:
    case 0x3CF:
      return true;
    default:
      return false;
  }
}

uint8_t EgaVga::In(uint16_t port) {
  const uint16_t base = CrtcPort();
  if (port == base) return vga() ? crtc_.index() : 0xFF;
  if (port == base + 1) return crtc_.ReadData();
  if (port == base + 6) {
    attributeFlipFlop_ = false;
    beam_.Advance();
    return static_cast<uint8_t>((beam_.horizontal() || beam_.vertical() ? 0x01 : 0) |
                                (beam_.vertical() ? 0x08 : 0));
  }
  if (!vga()) {
    // The EGA's registers are write-only; input status 0 has the switch
    // sense line in bit 4.
    return port == 0x3C2 ? 0x10 : 0xFF;
  }
  switch (port) {
    case 0x3C0:
      return attributeIndex_;
    case 0x3C1:
      return attribute_[attributeIndex_ & 0x1F];
    case 0x3C2:
      return 0x10;
    case 0x3C3:
      return 0x01;
    case 0x3C4:
      return sequencerIndex_;
    case 0x3C5:
      return sequencer_[sequencerIndex_ & 7];
    case 0x3C6:
      return pelMask_;
    case 0x3C7:
      return dacReading_ ? 0x03 : 0x00;
    case 0x3C8:
      return dacWriteIndex_;
    case 0x3C9: {
      const uint8_t value = dac_[dacReadIndex_][dacReadComponent_];
      if (++dacReadComponent_ == 3) {
        dacReadComponent_ = 0;
        ++dacReadIndex_;
      }
      return value;
    }
    case 0x3CC:
      return misc_;
    case 0x3CE:
      return graphicsIndex_;
    case 0x3CF:
      return graphics_[graphicsIndex_ & 15];
    default:
      return 0xFF;
  }
}

void EgaVga::Out(uint16_t port, uint8_t value) {
  const uint16_t base = CrtcPort();
  if (port == base) {
    crtc_.SelectIndex(value);
    return;
  }
  if (port == base + 1) {
    crtc_.WriteData(value);
    NoteChange();
    return;
  }
  switch (port) {
    case 0x3D8:
      cgaModeControl_ = value;
      break;
    case 0x3D9:
      cgaColourSelect_ = value;
      break;
    case 0x3C0:
      if (!attributeFlipFlop_) {
        attributeIndex_ = value & 0x3F;
      } else if ((attributeIndex_ & 0x1F) <= 0x14) {
        attribute_[attributeIndex_ & 0x1F] = value;
      }
      attributeFlipFlop_ = !attributeFlipFlop_;
      break;
    case 0x3C2:
      misc_ = value;
      break;
    case 0x3C4:
      sequencerIndex_ = value & 7;
      return;
    case 0x3C5:
      if (sequencerIndex_ <= 4) sequencer_[sequencerIndex_] = value;
      break;
    case 0x3C6:
      pelMask_ = value;
      break;
    case 0x3C7:
      dacReadIndex_ = value;
      dacReadComponent_ = 0;
      dacReading_ = true;
      return;
    case 0x3C8:
      dacWriteIndex_ = value;
      dacWriteComponent_ = 0;
      dacReading_ = false;
      return;
    case 0x3C9:
      dac_[dacWriteIndex_][dacWriteComponent_] = value & 0x3F;
      if (++dacWriteComponent_ == 3) {
        dacWriteComponent_ = 0;
        ++dacWriteIndex_;
      }
      break;
    case 0x3CE:
      graphicsIndex_ = value & 0x0F;
      return;
    case 0x3CF:
      if (graphicsIndex_ <= 8) graphics_[graphicsIndex_] = value;
      break;
    default:
      return;
  }
  NoteChange();
}

// ---- the BIOS's part ----

int EgaVga::ModeForRequest(int requested) const {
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

void EgaVga::LoadDefaultDac(DacSet set) {
  // The 64 colours of the EGA palette (rgbRGB), the monochrome levels (bit 3
  // video, bit 4 intensity), or the VGA's 256-colour set: the 16 IRGB
  // colours, a grey ramp, then hues in three brightnesses.
  for (int i = 0; i < 256; ++i) {
    Rgb colour;
    if (set == DacSet::kEgaColours && i < 64) {
      colour = EgaColour(static_cast<uint8_t>(i));
    } else if (set == DacSet::kMonochrome && i < 64) {
      const uint8_t level = static_cast<uint8_t>(((i >> 3) & 1) * 0xAA + ((i >> 4) & 1) * 0x55);
      colour = {level, level, level};
    } else if (i < 16) {
      colour = kIrgbColours[i];
    } else if (i < 32) {
      const uint8_t level = static_cast<uint8_t>((i - 16) * 17);
      colour = {level, level, level};
    } else if (i < 248) {
      const int hue = (i - 32) % 24;
      const int shade = (i - 32) / 24;  // 0..8: brightness x saturation
      const int high = 255 - (shade / 3) * 80;
      const int low = (shade % 3) * high / 4;
      const int sector = hue / 4, step = hue % 4;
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
    dac_[i][0] = To6Bit(colour.r);
    dac_[i][1] = To6Bit(colour.g);
    dac_[i][2] = To6Bit(colour.b);
  }
}

void EgaVga::LoadFont(int height) {
  const uint8_t* font = height == 8 ? kFont8x8 : height == 14 ? kFont8x14 : kFont8x16;
  std::vector<uint8_t>& plane = planes_[2];
  for (int c = 0; c < 256; ++c) {
    for (int row = 0; row < 32; ++row) {
      plane[c * 32 + row] = row < height ? font[c * height + row] : 0;
    }
  }
}

void EgaVga::ProgramMode(int mode, bool clearMemory) {
  const ModeInfo* info = FindModeInfo(mode);
  mode_ = mode;
  const bool text = info->layout == ModeLayout::kText;
  const bool monochromeMode = mode == 7 || mode == 15;
  const int charHeight = CharacterHeight(mode);
  const bool lines200 = info->layout != ModeLayout::kText ? info->height == 200 : charHeight == 8;

  misc_ = (monochromeDisplay() || monochromeMode) ? 0xA6 : 0x63;

  sequencer_[0] = 0x03;
  sequencer_[1] = (text && (vga() || mode == 7)) ? 0x00 : 0x01;  // 9-dot or 8-dot characters
  sequencer_[3] = 0x00;
  uint8_t gcMode = 0x00, gcMisc = 0x05, dontCare = 0x0F;
  switch (info->layout) {
    case ModeLayout::kText:
      sequencer_[2] = 0x03, sequencer_[4] = 0x02;
      gcMode = 0x10, gcMisc = mode == 7 ? 0x0A : 0x0E, dontCare = 0x00;
      break;
    case ModeLayout::kCga:
      if (mode == 6) {
        sequencer_[2] = 0x01, sequencer_[4] = 0x06;
        gcMode = 0x00, gcMisc = 0x0D;
      } else {
        sequencer_[2] = 0x03, sequencer_[4] = 0x02;
        gcMode = 0x30, gcMisc = 0x0F;
      }
      dontCare = 0x00;
      break;
    case ModeLayout::kPlanar:
      sequencer_[2] = 0x0F, sequencer_[4] = 0x06;
      break;
    case ModeLayout::kLinear256:
      sequencer_[2] = 0x0F, sequencer_[4] = 0x0E;
      gcMode = 0x40;
      break;
  }
  std::memset(graphics_, 0, sizeof graphics_);
  graphics_[5] = gcMode;
  graphics_[6] = gcMisc;
  graphics_[7] = dontCare;
  graphics_[8] = 0xFF;
  graphicsIndex_ = 8;  // the ROM loads the registers in order

  const uint8_t* palette = (monochromeDisplay() && !vga()) || monochromeMode ? kPaletteMono
                           : (!vga() && lines200)                            ? kPalette200
                                                                             : kPalette350;
  std::memcpy(attribute_, palette, 16);
  uint8_t attributeMode = 0x01;
  if (text)
    attributeMode = static_cast<uint8_t>(0x08 | (vga() ? 0x04 : 0x00) | (mode == 7 ? 0x06 : 0));
  if (info->layout == ModeLayout::kLinear256) attributeMode = 0x41;
  attribute_[0x10] = attributeMode;
  attribute_[0x11] = 0x00;
  attribute_[0x12] = mode == 15 ? 0x05 : mode == 17 ? 0x01 : 0x0F;
  attribute_[0x13] = 0x00;
  attribute_[0x14] = 0x00;
  attributeIndex_ = 0x20;
  attributeFlipFlop_ = false;

  for (int r = 0; r < 25; ++r) crtc_.set(r, 0);
  crtc_.set(1, static_cast<uint8_t>(info->columns - 1));
  crtc_.set(9, static_cast<uint8_t>(text ? charHeight - 1 : (info->height == 200 ? 1 : 0)));
  crtc_.set(10, static_cast<uint8_t>(charHeight - 2));
  crtc_.set(11, static_cast<uint8_t>(charHeight - 1));
  crtc_.set(20, static_cast<uint8_t>(charHeight - 1));  // underline location

  if (vga()) {
    LoadDefaultDac(info->layout == ModeLayout::kLinear256 ? DacSet::k256Colours
                   : monochromeMode                       ? DacSet::kMonochrome
                                                          : DacSet::kEgaColours);
  }
  pelMask_ = 0xFF;
  cgaModeControl_ = info->modeControl;
  cgaColourSelect_ = info->palette;

  if (clearMemory) {
    for (int p = 0; p < 4; ++p) {
      const uint8_t fill = !text ? 0x00 : p == 0 ? 0x20 : p == 1 ? 0x07 : 0x00;
      std::memset(planes_[p].data(), fill, kPlaneSize);
    }
  }
  if (text) LoadFont(charHeight);
  std::memset(latches_, 0, sizeof latches_);
  NoteChange();
}

// ---- scan-out ----

Rgb EgaVga::DacColour(int index) const {
  const uint8_t* entry = dac_[index & pelMask_ & 0xFF];
  auto level = [](uint8_t six) { return static_cast<uint8_t>((six & 0x3F) * 255 / 63); };
  Rgb colour{level(entry[0]), level(entry[1]), level(entry[2])};
  return monochromeDisplay() ? Grey(colour) : colour;
}

Rgb EgaVga::ColourOf(int value) const {
  const uint8_t entry = attribute_[value & 15];
  if (vga()) {
    const uint8_t select = attribute_[0x14];
    const int index = (attribute_[0x10] & 0x80) ? ((select & 0x0F) << 4) | (entry & 0x0F)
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
  if (lines200) return kIrgbColours[(entry & 7) | ((entry & 0x10) ? 8 : 0)];
  return EgaColour(entry);
}

void EgaVga::ScanOut(Picture* picture) const {
  switch (FindModeInfo(mode_)->layout) {
    case ModeLayout::kText:
      ScanOutText(picture);
      break;
    case ModeLayout::kCga:
      ScanOutCga(picture);
      break;
    case ModeLayout::kPlanar:
      ScanOutPlanar(picture);
      break;
    case ModeLayout::kLinear256:
      ScanOutLinear(picture);
      break;
  }
}

void EgaVga::ScanOutText(Picture* picture) const {
  const ModeInfo* info = FindModeInfo(mode_);
  const int cells = info->columns * info->rows;
  std::vector<uint8_t> characters(cells), attributes(cells);
  const uint32_t start = crtc_.startAddress();
  for (int i = 0; i < cells; ++i) {
    const uint32_t at = ((start + i) * 2u) & (kPlaneSize - 1);
    characters[i] = planes_[0][at];
    attributes[i] = planes_[1][at];
  }
  TextScreen screen;
  screen.columns = info->columns;
  screen.rows = info->rows;
  screen.cellWidth = (sequencer_[1] & 1) ? 8 : 9;
  // The cell size is the mode's: a program that loads other timing values
  // into the CRT controller (the Hercules table, say) garbles a real screen
  // but does not change the size of the picture here.
  screen.cellHeight = CharacterHeight(mode_);
  screen.glyphs = planes_[2].data();
  screen.glyphStride = 32;
  screen.blink = (attribute_[0x10] & 0x08) != 0;
  screen.monochrome = (attribute_[0x10] & 0x02) != 0;
  screen.underlineRow = std::min(crtc_.reg(20) & 0x1F, screen.cellHeight - 1);
  screen.characters = characters.data();
  screen.attributes = attributes.data();
  Rgb colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = ColourOf(i);
  DrawTextScreen(screen, colours, picture);
}

void EgaVga::ScanOutCga(Picture* picture) const {
  // The bytes as the processor sees them at B800h.
  std::vector<uint8_t> memory(0x4000);
  for (uint32_t o = 0; o < memory.size(); ++o) {
    memory[o] = mode_ == 6 ? planes_[0][o] : planes_[o & 1][o & ~1u];
  }
  const uint8_t modeControl =
      static_cast<uint8_t>((FindModeInfo(mode_)->modeControl & ~0x08) | (cgaModeControl_ & 0x08));
  DrawCgaGraphics(memory.data(), modeControl, cgaColourSelect_, picture);
  if (monochromeDisplay()) {
    for (std::size_t i = 0; i + 2 < picture->rgb.size(); i += 3) {
      const Rgb grey = Grey({picture->rgb[i], picture->rgb[i + 1], picture->rgb[i + 2]});
      picture->rgb[i] = picture->rgb[i + 1] = picture->rgb[i + 2] = grey.r;
    }
  }
}

void EgaVga::ScanOutPlanar(Picture* picture) const {
  const ModeInfo* info = FindModeInfo(mode_);
  StartPicture(picture, info->width, info->height);
  Rgb colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = ColourOf(i);
  const int bytesPerRow = info->width / 8;
  const uint32_t start = crtc_.startAddress();
  const uint8_t enabled = attribute_[0x12] & 0x0F;
  for (int y = 0; y < info->height; ++y) {
    for (int x = 0; x < info->width; ++x) {
      const uint32_t at = (start + y * bytesPerRow + x / 8) & (kPlaneSize - 1);
      const int bit = 7 - (x & 7);
      int value = 0;
      for (int p = 0; p < 4; ++p) value |= ((planes_[p][at] >> bit) & 1) << p;
      SetDot(picture, x, y, colours[value & enabled]);
    }
  }
}

void EgaVga::ScanOutLinear(Picture* picture) const {
  StartPicture(picture, 320, 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const uint32_t offset = static_cast<uint32_t>(y * 320 + x);
      SetDot(picture, x, y, DacColour(planes_[offset & 3][offset & (kPlaneSize - 4)]));
    }
  }
}

}  // namespace platform
