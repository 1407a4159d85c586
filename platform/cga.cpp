/*
 * Emulates a colour graphics card from its video memory, 6845 registers and two control bytes.
 * Memory and port writes change that state and report it with NoteChange, while ProgramMode loads
 * a whole mode at once. The picture methods keep no state of their own: they work from the same
 * memory and registers, choosing graphics or text by the mode control byte.
 */
#include "platform/cga.h"

#include <cstring>

#include "platform/bios_modes.h"
#include "platform/fonts.h"
#include "platform/render.h"

namespace platform {

namespace {

constexpr uint32_t kWindowStart = 0xB8000;
constexpr uint32_t kWindowEnd = 0xC0000;
// Folds the 32 KiB window onto 16 KiB of memory: BC000h reaches the same byte as B8000h.
constexpr uint32_t kMemoryMask = 0x3FFF;

// The card decodes 3D0h-3DCh; its 6845 answers at every even (index) and
// odd (data) port up to 3D7h.
constexpr uint16_t kFirstPort = 0x3D0;
constexpr uint16_t kLastPort = 0x3DC;
constexpr uint16_t kLastCrtcPort = 0x3D7;

}  // namespace

void CgaCrtcValues(int mode, uint8_t values[16]) {
  static constexpr uint8_t kText40[16] = {0x38, 0x28, 0x2D, 0x0A, 0x1F, 0x06, 0x19, 0x1C,
                                          0x02, 0x07, 0x06, 0x07, 0x00, 0x00, 0x00, 0x00};
  static constexpr uint8_t kText80[16] = {0x71, 0x50, 0x5A, 0x0A, 0x1F, 0x06, 0x19, 0x1C,
                                          0x02, 0x07, 0x06, 0x07, 0x00, 0x00, 0x00, 0x00};
  static constexpr uint8_t kGraphics[16] = {0x38, 0x28, 0x2D, 0x0A, 0x7F, 0x06, 0x64, 0x70,
                                            0x02, 0x01, 0x06, 0x07, 0x00, 0x00, 0x00, 0x00};
  // Modes 0 and 1 take the 40-column set, 2 and 3 the 80-column set, and any higher number the
  // graphics set.
  const uint8_t* table = mode <= 1 ? kText40 : mode <= 3 ? kText80 : kGraphics;
  std::memcpy(values, table, 16);
}

Cga::Cga(const CardConfig& config)
    : DisplayCard(config),
      memory_(0x4000, 0),
      crtc_(Crtc6845::kMotorola6845),
      beam_(config.retraceRuns) {}

void ClearCgaMemory(bool text, std::vector<uint8_t>* memory) {
  for (std::size_t i = 0; i + 1 < memory->size(); i += 2) {
    (*memory)[i] = text ? 0x20 : 0x00;
    (*memory)[i + 1] = text ? 0x07 : 0x00;
  }
}

bool Cga::Decodes(uint32_t address) const {
  return address >= kWindowStart && address < kWindowEnd;
}

uint8_t Cga::Peek(uint32_t address) const { return memory_[address & kMemoryMask]; }

void Cga::Write(uint32_t address, uint8_t value) {
  if (!Decodes(address)) return;
  uint8_t& cell = memory_[address & kMemoryMask];
  // Storing the value already there is not counted as a change to the picture.
  if (cell == value) return;
  cell = value;
  NoteChange();
}

bool Cga::DecodesPort(uint16_t port) const { return port >= kFirstPort && port <= kLastPort; }

uint8_t Cga::In(uint16_t port) {
  if (port <= kLastCrtcPort) return (port & 1) ? crtc_.ReadData() : 0xFF;
  if (port != kColourStatus) return 0xFF;
  // The beam moves before the status is formed, so a polling loop makes progress. A running beam
  // gives F1h on the first read, F0h on the second and F9h on the twelfth.
  beam_.Advance();
  // Bit 0: memory may be accessed without snow; bit 3: vertical retrace.
  return static_cast<uint8_t>(0xF0 | (beam_.horizontal() || beam_.vertical() ? 0x01 : 0) |
                              (beam_.vertical() ? 0x08 : 0));
}

void Cga::Out(uint16_t port, uint8_t value) {
  if (!DecodesPort(port)) return;
  if (port <= kLastCrtcPort) {
    if (port & 1) {
      crtc_.WriteData(value);
    } else {
      crtc_.SelectIndex(value);
    }
  } else if (port == kCgaModeControl) {
    modeControl_ = value;
  } else if (port == kCgaColourSelect) {
    colourSelect_ = value;
  } else {
    // The remaining decoded ports take no value, so they skip the change note below.
    return;
  }
  NoteChange();
}

int Cga::ModeForRequest(int requested) const { return requested <= 6 ? requested : -1; }

int Cga::CharacterHeight(int mode) const {
  (void)mode;
  return 8;
}

void Cga::ProgramMode(int mode, bool clearMemory) {
  const ModeInfo* info = FindModeInfo(mode);
  uint8_t values[16];
  CgaCrtcValues(mode, values);
  for (int r = 0; r < 16; ++r) crtc_.set(r, values[r]);
  modeControl_ = info->modeControl;
  colourSelect_ = info->palette;
  if (clearMemory) {
    ClearCgaMemory(info->layout == ModeLayout::kText, &memory_);
  }
  // ClearCgaMemory and the register loads above bypass Write and Out, so the change has to be
  // noted here.
  NoteChange();
}

TextScreen Cga::ShownText() const {
  TextScreen screen;
  screen.columns = (modeControl_ & 0x01) ? 80 : 40;
  screen.glyphs = kFont8x8;
  screen.glyphStride = 8;
  screen.blink = (modeControl_ & 0x20) != 0;
  screen.characters = memory_.data();
  screen.attributes = memory_.data() + 1;
  // The start address counts cells of two bytes: 80 starts the screen at byte 160, its second
  // 80-column row.
  screen.firstCell = crtc_.startAddress() * 2u;
  screen.cellMask = kMemoryMask;
  return screen;
}

void Cga::DescribePicture(PictureFormat* format) const {
  if (graphics()) {
    DescribeCgaGraphics(modeControl_, colourSelect_, false, format);
    return;
  }
  DescribeTextScreen(ShownText(), kIrgbColours, format);
  if (!videoOn()) BlankFormat(format);
}

void Cga::ScanOutRows(const PictureBand& band) const {
  // Tests the same bits in the same order as DescribePicture, so that the rows drawn match the
  // format it described.
  if (graphics()) {
    const uint8_t* memory = memory_.data();
    DrawCgaRows(
        modeControl_, [memory](int y) { return memory + CgaRowOffset(y); }, band);
    return;
  }
  if (!videoOn()) {
    FillBand(band, 0);
    return;
  }
  DrawTextRows(ShownText(), band);
}

void Cga::ListTextCells(IndexedPicture* picture) const {
  // The platform:: is needed because the member of the same name hides the free function. Cells
  // are listed with the video off too.
  if (!graphics()) platform::ListTextCells(ShownText(), kIrgbColours, picture);
}

}  // namespace platform
