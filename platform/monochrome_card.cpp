/*
 * Models a monochrome adapter as a block of memory, a 6845, a beam clock and two control
 * registers. Memory and port writes change that state and report it through NoteChange; the
 * drawing methods work the picture out from the state each time they are called. Graphics and page
 * 1 each need a mode bit and the configuration bit that allows it, so the two registers are tested
 * together.
 */
#include "platform/monochrome_card.h"

#include "platform/fonts.h"
#include "platform/render.h"

namespace platform {

namespace {

constexpr uint32_t kWindowStart = 0xB0000;
constexpr uint32_t kUpperPageStart = 0xB8000;
constexpr uint32_t kWindowEnd = 0xC0000;

// The 6845 values of the 80x25 text screen (9x14 cells).
constexpr uint8_t kTextCrtc[16] = {97, 80, 82, 15, 25, 6, 25, 25, 2, 13, 11, 12, 0, 0, 0, 0};

// The cards decode 3B0h-3B8h; the 6845 answers at every even (index) and
// odd (data) port up to 3B7h.
constexpr uint16_t kFirstPort = 0x3B0;
constexpr uint16_t kLastCrtcPort = 0x3B7;

constexpr uint8_t kModeGraphics = 0x02;
constexpr uint8_t kModeVideoOn = 0x08;
constexpr uint8_t kModeBlink = 0x20;
constexpr uint8_t kModePage1 = 0x80;
constexpr uint8_t kConfigAllowGraphics = 0x01;
constexpr uint8_t kConfigUpperPage = 0x02;

uint8_t OwnId(CardKind kind) {
  switch (kind) {
    case CardKind::kHgcPlus:
      return 0x10;
    case CardKind::kInColor:
      return 0x50;
    default:
      return 0x00;
  }
}

}  // namespace

// Both memory sizes are powers of two, which MemoryIndex needs to use size - 1 as a mask.
MonochromeCard::MonochromeCard(const CardConfig& config)
    : DisplayCard(config),
      memory_(config.kind == CardKind::kMda ? 0x1000 : 0x10000, 0),
      crtc_(Crtc6845::kMotorola6845),
      beam_(config.retraceRuns) {}

bool MonochromeCard::Decodes(uint32_t address) const {
  if (address < kWindowStart || address >= kWindowEnd) return false;
  if (address < kUpperPageStart) return true;
  return hercules() && (configuration_ & kConfigUpperPage) != 0;
}

// An MDA's mask of FFFh folds the window onto its 4 KiB: B1123h gives 1123h, then 123h. The result
// is always inside the memory, so Peek can index without a check.
uint32_t MonochromeCard::MemoryIndex(uint32_t address) const {
  return (address - kWindowStart) & static_cast<uint32_t>(memory_.size() - 1);
}

uint8_t MonochromeCard::Peek(uint32_t address) const { return memory_[MemoryIndex(address)]; }

void MonochromeCard::Write(uint32_t address, uint8_t value) {
  if (!Decodes(address)) return;
  uint8_t& cell = memory_[MemoryIndex(address)];
  if (cell == value) return;
  cell = value;
  NoteChange();
}

bool MonochromeCard::DecodesPort(uint16_t port) const {
  if (port >= kFirstPort && port <= kMonoModeControl) return true;
  return port == kMonoStatus || (hercules() && port == kHerculesConfig);
}

uint8_t MonochromeCard::In(uint16_t port) {
  if (port <= kLastCrtcPort) return (port & 1) ? crtc_.ReadData() : 0xFF;
  if (port != kMonoStatus) return 0xFF;  // the mode and configuration ports are write-only
  // The beam moves on only here, so a program sees the status change by reading it repeatedly.
  beam_.Advance();
  if (!hercules()) {
    // Horizontal drive and video dots come and go; bit 7 stays put.
    return beam_.horizontal() ? 0xF9 : 0xF0;
  }
  // A negative herculesId means the model's own id. The mask keeps an override out of bits 7 and
  // 0, which follow the beam: an HGC+ reads 10h or 91h.
  const uint8_t id =
      static_cast<uint8_t>((config().herculesId >= 0 ? config().herculesId : OwnId(kind())) & 0x70);
  return static_cast<uint8_t>(id | (beam_.horizontal() ? 0x81 : 0x00));
}

void MonochromeCard::Out(uint16_t port, uint8_t value) {
  if (!DecodesPort(port)) return;
  if (port <= kLastCrtcPort) {
    if (port & 1) {
      crtc_.WriteData(value);
    } else {
      crtc_.SelectIndex(value);
    }
  } else if (port == kMonoModeControl) {
    modeControl_ = value;
  } else if (port == kHerculesConfig) {
    configuration_ = value;
  } else {
    // 3BAh is decoded for its status; a write there changes nothing, so no change is reported.
    return;
  }
  NoteChange();
}

int MonochromeCard::ModeForRequest(int requested) const {
  (void)requested;
  return 7;  // the ROM goes by the equipment word: a monochrome display gets mode 7
}

int MonochromeCard::CharacterHeight(int mode) const {
  (void)mode;
  return 14;
}

void MonochromeCard::ProgramMode(int mode, bool clearMemory) {
  (void)mode;
  for (int r = 0; r < 16; ++r) crtc_.set(r, kTextCrtc[r]);
  // 29h has blink (20h) and video on (08h) set, graphics and page 1 clear. Text therefore shows
  // whatever the configuration register, left alone here, still allows.
  modeControl_ = 0x29;
  if (clearMemory) {
    // These 4 KiB are all of an MDA's memory; a Hercules card keeps what lies beyond them.
    for (uint32_t i = 0; i < 0x1000; i += 2) {
      memory_[i] = 0x20;
      memory_[i + 1] = 0x07;
    }
  }
  NoteChange();
}

bool MonochromeCard::graphicsShown() const {
  return hercules() && (modeControl_ & kModeGraphics) && (configuration_ & kConfigAllowGraphics);
}

int MonochromeCard::pageShown() const {
  return (hercules() && (modeControl_ & kModePage1) && (configuration_ & kConfigUpperPage)) ? 1 : 0;
}

namespace {

// The colours of the monochrome attributes: dark, normal (7) and intense (15).
void MonochromeColours(Rgb colours[16]) {
  for (int i = 0; i < 16; ++i) colours[i] = Rgb{};
  colours[7] = kMonoNormal;
  colours[15] = kMonoIntense;
}

}  // namespace

TextScreen MonochromeCard::ShownText() const {
  TextScreen screen;
  screen.cellWidth = 9;
  screen.cellHeight = 14;
  screen.glyphs = kFont8x14;
  screen.glyphStride = 14;
  screen.blink = (modeControl_ & kModeBlink) != 0;
  screen.monochrome = true;
  screen.underlineRow = 12;
  screen.characters = memory_.data();
  screen.attributes = memory_.data() + 1;
  // The 6845 counts cells, and a cell takes two bytes, character then attribute.
  screen.firstCell = crtc_.startAddress() * 2u;
  screen.cellMask = hercules() ? 0x7FFF : 0x0FFF;
  return screen;
}

void MonochromeCard::DescribePicture(PictureFormat* format) const {
  if (graphicsShown()) {
    StartFormat(format, 720, 348, 2);
    SetColour(format, 1, kMonoIntense);
  } else {
    Rgb colours[16];
    MonochromeColours(colours);
    DescribeTextScreen(ShownText(), colours, format);
  }
  if ((modeControl_ & kModeVideoOn) == 0) BlankFormat(format);
}

void MonochromeCard::ScanOutRows(const PictureBand& band) const {
  if ((modeControl_ & kModeVideoOn) == 0) {
    FillBand(band, 0);
    return;
  }
  if (graphicsShown()) {
    const uint8_t* page = memory_.data() + pageShown() * 0x8000;
    // Rows are spread over four banks of 8 KiB, 90 bytes (720 pixels) a row. Row 5 is in bank 1,
    // second line: 2000h + 90. The 348 rows put 87 in each bank, 7830 bytes, so no bank runs into
    // the next.
    DrawBitmapRows(
        90, [page](int y) { return page + (y & 3) * 0x2000 + (y >> 2) * 90; }, band);
    return;
  }
  DrawTextRows(ShownText(), band);
}

void MonochromeCard::ListTextCells(IndexedPicture* picture) const {
  if (graphicsShown()) return;
  Rgb colours[16];
  MonochromeColours(colours);
  // Unqualified, the name would find this method instead of the free function.
  platform::ListTextCells(ShownText(), colours, picture);
}

}  // namespace platform
