/*
 * Emulates an MCGA card: its memory window, its ports, mode setting and the picture it shows.
 * Writes to memory and ports change the stored state and call NoteChange when the picture may
 * differ. DescribePicture then gives the size and colours, and ScanOutRows draws the dots for
 * bands of rows. Those two must choose the same kind of picture, so a change to the tests in one
 * belongs in the other. Modes 17 and 19 are drawn straight from memory, the others through the
 * shared CGA and text code.
 */
#include "platform/mcga.h"

#include <cstring>

#include "platform/bios_modes.h"
#include "platform/cga.h"
#include "platform/fonts.h"
#include "platform/render.h"

namespace platform {

namespace {

// The two modes that use the 64K window at A0000h.
bool HighModes(int mode) { return mode == 17 || mode == 19; }

}  // namespace

Mcga::Mcga(const CardConfig& config)
    : DisplayCard(config),
      memory_(0x10000, 0),
      crtc_(Crtc6845::kAllRegisters),
      beam_(config.retraceRuns) {
  for (int i = 0; i < 256; ++i) {
    // The DAC holds 6 bits per colour part, so 8-bit values are shifted down: 255 becomes 63.
    const Rgb colour = i < 16 ? kIrgbColours[i] : Rgb{};
    dac_.SetEntry(i, colour.r >> 2, colour.g >> 2, colour.b >> 2);
  }
}

// The window moves with the mode, and both positions start at byte 0 of the same memory. B8010h in
// text mode and A0010h in mode 19 both reach offset 10h.
bool Mcga::WindowOffset(uint32_t address, uint32_t* offset) const {
  const uint32_t base = HighModes(mode_) ? 0xA0000 : 0xB8000;
  const uint32_t size = HighModes(mode_) ? 0x10000 : 0x8000;
  if (address < base || address >= base + size) return false;
  *offset = address - base;
  return true;
}

bool Mcga::Decodes(uint32_t address) const {
  uint32_t offset;
  return WindowOffset(address, &offset);
}

uint8_t Mcga::Peek(uint32_t address) const {
  uint32_t offset;
  return WindowOffset(address, &offset) ? memory_[offset] : 0xFF;
}

void Mcga::Write(uint32_t address, uint8_t value) {
  uint32_t offset;
  // Storing the value already there is not a change, so it causes no redraw.
  if (!WindowOffset(address, &offset) || memory_[offset] == value) return;
  memory_[offset] = value;
  NoteChange();
}

bool Mcga::DecodesPort(uint16_t port) const {
  return port == kColourCrtcIndex || port == kColourCrtcData || port == kCgaModeControl ||
         port == kCgaColourSelect || port == kColourStatus ||
         (port >= kDacPelMask && port <= kDacData);
}

uint8_t Mcga::In(uint16_t port) {
  switch (port) {
    case kColourCrtcIndex:
      return crtc_.index();
    case kColourCrtcData:
      return crtc_.ReadData();
    case kColourStatus:
      // Each status read moves the beam on, so a program polling for retrace sees the bits change.
      // Bit 0 is set in either retrace and bit 3 only in the vertical one, giving 0, 1 or 9.
      beam_.Advance();
      return static_cast<uint8_t>((beam_.horizontal() || beam_.vertical() ? 0x01 : 0) |
                                  (beam_.vertical() ? 0x08 : 0));
    case kDacPelMask:
    case kDacWriteIndex:
    case kDacData:
      return dac_.In(port);
    // The mode control, colour select and DAC read index ports end up here, so reading them gives
    // FFh.
    default:
      return 0xFF;
  }
}

void Mcga::Out(uint16_t port, uint8_t value) {
  if (!DecodesPort(port)) return;
  switch (port) {
    case kColourCrtcIndex:
      crtc_.SelectIndex(value);
      // Choosing a register shows nothing new, so this skips the NoteChange that the cases ending
      // in break reach.
      return;
    case kColourCrtcData:
      crtc_.WriteData(value);
      break;
    case kCgaModeControl:
      modeControl_ = value;
      break;
    case kCgaColourSelect:
      colourSelect_ = value;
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
      return;
  }
  NoteChange();
}

int Mcga::ModeForRequest(int requested) const {
  // Passes a supported mode through unchanged and answers -1 for one the card lacks.
  return (requested >= 0 && requested <= 6) || HighModes(requested) ? requested : -1;
}

int Mcga::CharacterHeight(int mode) const { return mode <= 3 || mode == 17 ? 16 : 8; }

// The mode must be one that FindModeInfo knows, since its result is used directly. Setting mode_
// also moves the memory window.
void Mcga::ProgramMode(int mode, bool clearMemory) {
  const ModeInfo* info = FindModeInfo(mode);
  mode_ = mode;
  uint8_t values[16] = {};
  // Modes 17 and 19 leave the CRTC registers at zero, as their drawing does not use them.
  if (mode <= 6) CgaCrtcValues(mode, values);
  for (int r = 0; r < 16; ++r) crtc_.set(r, values[r]);
  modeControl_ = info->modeControl;
  colourSelect_ = info->palette;
  dac_.ResetMask();
  if (clearMemory) {
    ClearCgaMemory(info->layout == ModeLayout::kText, &memory_);
  }
  NoteChange();
}

// Widens 6 bits to 8 so that the full range is reached: 63 gives 255 and 42 gives 170.
Rgb Mcga::DacColour(int index) const {
  const uint8_t* entry = dac_.Shown(index);
  return Rgb{static_cast<uint8_t>(entry[0] * 255 / 63), static_cast<uint8_t>(entry[1] * 255 / 63),
             static_cast<uint8_t>(entry[2] * 255 / 63)};
}

TextScreen Mcga::ShownText() const {
  TextScreen screen;
  screen.columns = (modeControl_ & 0x01) ? 80 : 40;
  screen.cellHeight = 16;
  screen.glyphs = kFont8x16;
  screen.glyphStride = 16;
  screen.blink = (modeControl_ & 0x20) != 0;
  screen.characters = memory_.data();
  screen.attributes = memory_.data() + 1;
  // The start address counts cells of two bytes, a character and its attribute, so 80 becomes byte
  // 160, one row down in 80 columns.
  screen.firstCell = crtc_.startAddress() * 2u;
  screen.cellMask = 0x7FFF;
  return screen;
}

void Mcga::DescribePicture(PictureFormat* format) const {
  // Modes 19 and 17 are tested before mode control, so a program writing that port cannot turn
  // them into another kind of picture.
  if (mode_ == 19) {
    StartFormat(format, 320, 200, 256);
    for (int i = 0; i < 256; ++i) SetColour(format, i, DacColour(i));
    return;
  }
  if (mode_ == 17) {
    StartFormat(format, 640, 480, 2);
    // Set bits take DAC entry 15, so a palette change recolours them.
    SetColour(format, 1, DacColour(15));
    return;
  }
  // Bit 1 of mode control selects graphics here, whatever mode_ says, so a program can switch by
  // writing the port.
  if (modeControl_ & 0x02) {
    DescribeCgaGraphics(modeControl_, colourSelect_, false, format);
    return;
  }
  Rgb colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = DacColour(i);
  DescribeTextScreen(ShownText(), colours, format);
  if (!videoOn()) BlankFormat(format);
}

void Mcga::ScanOutRows(const PictureBand& band) const {
  const uint8_t* memory = memory_.data();
  if (mode_ == 19) {
    // One byte per dot and 320 per row, so a band starting at row 10 is copied from byte 3200.
    std::memcpy(band.dots, memory + band.first * 320, static_cast<std::size_t>(band.count) * 320);
    return;
  }
  if (mode_ == 17) {
    // 640 dots at one bit each make 80 bytes per row.
    DrawBitmapRows(
        80, [memory](int y) { return memory + y * 80; }, band);
    return;
  }
  if (modeControl_ & 0x02) {
    DrawCgaRows(
        modeControl_, [memory](int y) { return memory + CgaRowOffset(y); }, band);
    return;
  }
  // Matches the BlankFormat call in DescribePicture: with video off, each dot is colour 0.
  if (!videoOn()) {
    FillBand(band, 0);
    return;
  }
  DrawTextRows(ShownText(), band);
}

void Mcga::ListTextCells(IndexedPicture* picture) const {
  if (!text()) return;
  Rgb colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = DacColour(i);
  // The qualifier is needed because the method's own name hides the free function.
  platform::ListTextCells(ShownText(), colours, picture);
}

}  // namespace platform
