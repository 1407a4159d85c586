// INT 10h: the video BIOS of the best card fitted. It keeps the BIOS data
// area as the ROM does and programs the card in use (the one the equipment
// word selects) directly, without the port trace.
#include "platform/bios_video.h"

#include "platform/bios_data.h"
#include "platform/bios_modes.h"
#include "platform/display_card.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/system_bus.h"
#include "platform/video_ports.h"

namespace platform {

namespace {

// Decides whether the data area's row count and character height are kept and believed; without
// such a card the callers use 25 rows of 8 lines.
bool HasEgaClassBios(const DisplayCard* card) {
  return card != nullptr && (card->kind() == CardKind::kEga || card->kind() == CardKind::kVga ||
                             card->kind() == CardKind::kMcga);
}

bool OnMonochromeDisplay(const CardConfig& card) {
  return card.display == DisplayKind::kMonochrome || card.display == DisplayKind::kAnalogMonochrome;
}

int EgaSwitchSetting(const CardConfig& card) {
  // A setting of 0 or more was configured and wins, cut to four bits; a negative one leaves the
  // choice to the kind of display.
  if (card.egaSwitches >= 0) return card.egaSwitches & 0x0F;
  if (OnMonochromeDisplay(card)) return 11;
  return card.display == DisplayKind::kCgaColour ? 7 : 9;
}

uint8_t DisplayCombinationCode(const DisplayCard* card) {
  if (card == nullptr) return 0x00;
  const bool mono = OnMonochromeDisplay(card->config());
  switch (card->kind()) {
    case CardKind::kMda:
    case CardKind::kHgc:
    case CardKind::kHgcPlus:
    case CardKind::kInColor:
      return 0x01;
    case CardKind::kCga:
      return 0x02;
    case CardKind::kEga:
      return mono ? 0x05 : 0x04;
    case CardKind::kVga:
      return mono ? 0x07 : 0x08;
    case CardKind::kMcga:
      return mono ? 0x0B : 0x0C;
  }
  return 0x00;
}

const DisplayCard* FittedEgaOrVga(const SystemBus& bus) {
  for (int i = 0; i < bus.cardCount(); ++i) {
    // The first EGA or VGA on the bus counts whether or not it is the active card, and an MCGA is
    // passed over.
    const CardKind kind = bus.card(i).kind();
    if (kind == CardKind::kEga || kind == CardKind::kVga) return &bus.card(i);
  }
  return nullptr;
}

// ---- the screen as the data area describes it ----

struct Screen {
  // CurrentScreen sets this; it is null only when that function has returned false.
  const ModeInfo* info = nullptr;
  int columns = 80;
  int rows = 25;
  int charHeight = 8;
  uint32_t base = 0;  // linear address of the page shown
  bool mcgaHigh = false;
};

bool CurrentScreen(Machine& machine, Screen* screen) {
  // The geometry is read afresh from the data area on each call, so changes a program makes there
  // take effect. A mode without a table row fails before the other fields are filled.
  const int mode = BdaByte(machine, bda::kVideoMode);
  screen->info = FindModeInfo(mode);
  if (screen->info == nullptr) return false;
  const DisplayCard* card = machine.bus().activeCard();
  const bool egaClass = HasEgaClassBios(card);
  screen->columns = BdaWord(machine, bda::kColumns);
  if (screen->columns == 0) screen->columns = screen->info->columns;
  // The byte holds the last row's number, so 24 means 25 rows.
  screen->rows = egaClass ? BdaByte(machine, bda::kRowsMinusOne) + 1 : 25;
  screen->charHeight = egaClass ? BdaByte(machine, bda::kCharacterHeight) : 8;
  if (screen->charHeight == 0) screen->charHeight = 8;
  // A segment counts 16-byte steps: B800h becomes linear address B8000h. In text modes the start
  // of the page shown is added.
  screen->base = static_cast<uint32_t>(screen->info->segment) << 4;
  if (screen->info->layout == ModeLayout::kText) screen->base += BdaWord(machine, bda::kPageStart);
  screen->mcgaHigh = card != nullptr && card->kind() == CardKind::kMcga && mode == 17;
  return true;
}

uint16_t CrtcPortOf(Machine& machine) { return BdaWord(machine, bda::kCrtcPort); }

void WriteCrtc(Machine& machine, uint8_t index, uint8_t value) {
  // The port comes from the data area, so the same code reaches a card at the monochrome or the
  // colour address. The index must go out first, as it selects the register that the next port
  // writes.
  const uint16_t port = CrtcPortOf(machine);
  machine.bus().Out(port, index);
  machine.bus().Out(static_cast<uint16_t>(port + 1), value);
}

void SetGraphicsRegister(SystemBus& bus, uint8_t index, uint8_t value) {
  bus.Out(kGraphicsIndex, index);
  bus.Out(kGraphicsData, value);
}

void SetSequencerRegister(SystemBus& bus, uint8_t index, uint8_t value) {
  bus.Out(kSequencerIndex, index);
  bus.Out(kSequencerData, value);
}

// ---- AH=00h ----

void SetMode(Machine& machine, uint8_t requestedByte) {
  SystemBus& bus = machine.bus();
  DisplayCard* card = bus.activeCard();
  const int requested = requestedByte & 0x7F;
  // Bit 7 is a flag and not part of the mode number: 83h asks for mode 3 with video memory left as
  // it is.
  const bool keepMemory = (requestedByte & 0x80) != 0;
  // Without a card the system ROM still keeps the data area for the CGA
  // modes its equipment word promises.
  const int mode =
      card != nullptr ? card->ModeForRequest(requested) : (requested <= 6 ? requested : -1);
  // Nothing has been touched yet, so a refused mode leaves both the card and the data area as they
  // were.
  if (mode < 0) return;
  // The result is used unchecked, so each mode that ModeForRequest accepts must have a row in the
  // table.
  const ModeInfo* info = FindModeInfo(mode);
  if (card != nullptr) card->ProgramMode(mode, !keepMemory);

  SetBdaByte(machine, bda::kVideoMode, static_cast<uint8_t>(mode));
  SetBdaWord(machine, bda::kColumns, info->columns);
  SetBdaWord(machine, bda::kPageSize, info->pageSize);
  SetBdaWord(machine, bda::kPageStart, 0);
  // All eight pages get their cursor back at row 0, column 0.
  for (int page = 0; page < 8; ++page) {
    SetBdaWord(machine, static_cast<uint16_t>(bda::kCursorPositions + 2 * page), 0);
  }
  SetBdaWord(machine, bda::kCursorShape, mode == 7 ? 0x0B0C : 0x0607);
  SetBdaByte(machine, bda::kActivePage, 0);
  SetBdaWord(machine, bda::kCrtcPort, card != nullptr ? card->CrtcPort() : kColourCrtcIndex);
  SetBdaByte(machine, bda::kModeControl, info->modeControl);
  SetBdaByte(machine, bda::kPalette, info->palette);
  if (HasEgaClassBios(card)) {
    SetBdaByte(machine, bda::kRowsMinusOne, static_cast<uint8_t>(info->rows - 1));
    SetBdaWord(machine, bda::kCharacterHeight, static_cast<uint16_t>(card->CharacterHeight(mode)));
    // An MCGA keeps the row count and character height above, but not the two EGA bytes.
    if (card->kind() != CardKind::kMcga) {
      const bool mono = OnMonochromeDisplay(card->config());
      // Bit 7 records that memory was kept and bit 1 a monochrome display: a clearing mode set on
      // a monochrome display stores 62h.
      SetBdaByte(machine, bda::kEgaInfo,
                 static_cast<uint8_t>((keepMemory ? 0x80 : 0) | 0x60 | (mono ? 0x02 : 0)));
      SetBdaByte(machine, bda::kEgaSwitches,
                 static_cast<uint8_t>(EgaSwitchSetting(card->config())));
    }
  }
}

// ---- AH=06h/07h ----

// One cell row's worth of video memory, moved or filled, in each layout.
class WindowMover {
 public:
  WindowMover(Machine& machine, const Screen& screen, int left, int right)
      : bus_(machine.bus()), screen_(screen), left_(left), right_(right) {}

  // Moves columns left_ to right_ of one cell row through the bus. Rows may belong to overlapping
  // windows, so the caller must order its calls so that a row is read before it is overwritten.
  void Copy(int toRow, int fromRow) {
    switch (Layout()) {
      case ModeLayout::kText:
        for (int c = left_; c <= right_; ++c) {
          const uint32_t from = screen_.base + (fromRow * screen_.columns + c) * 2u;
          const uint32_t to = screen_.base + (toRow * screen_.columns + c) * 2u;
          bus_.Write(to, bus_.Read(from));
          bus_.Write(to + 1, bus_.Read(from + 1));
        }
        break;
      case ModeLayout::kPlanar:
        // Write mode 1 stores the latches: all four planes move at once.
        SetSequencerRegister(bus_, kSequencerMapMask, 0x0F);
        SetGraphicsRegister(bus_, kGraphicsMode, kWriteMode1);
        ForEachByte(toRow, [&](uint32_t to, int line, int byte) {
          // The value read is dropped on purpose: the read loads the latches with the byte of all
          // four planes. In write mode 1 the write below stores those latches and ignores its 0.
          bus_.Read(ScanlineStart(fromRow, line) + byte);
          bus_.Write(to, 0);
        });
        // Left in write mode 1, the card would go on storing latches in place of the data that
        // later writes bring.
        SetGraphicsRegister(bus_, kGraphicsMode, kWriteMode0);
        break;
      default:
        // Plain bytes without latches: the CGA modes, mode 19 and the MCGA's mode 17.
        ForEachByte(toRow, [&](uint32_t to, int line, int byte) {
          bus_.Write(to, bus_.Read(ScanlineStart(fromRow, line) + byte));
        });
        break;
    }
  }

  void Fill(int row, uint8_t value) {
    switch (Layout()) {
      case ModeLayout::kText: {
        // Characters and attributes sit at addresses of their own, so
        // filling one after the other leaves what filling cell by cell does.
        const uint32_t at = screen_.base + (row * screen_.columns + left_) * 2u;
        // Both ends of the window are included: columns 10 to 19 make ten cells. The step of 2
        // below puts spaces in the even bytes and the attribute in the odd ones.
        const uint32_t cells = static_cast<uint32_t>(right_ - left_ + 1);
        bus_.WriteSpan(at, cells, 2, ' ');
        bus_.WriteSpan(at + 1, cells, 2, value);
        break;
      }
      case ModeLayout::kPlanar:
        // Pixels of colour `value` through set/reset, all planes enabled.
        SetSequencerRegister(bus_, kSequencerMapMask, 0x0F);
        SetGraphicsRegister(bus_, kGraphicsMode, kWriteMode0);
        SetGraphicsRegister(bus_, kGraphicsDataRotate, 0x00);
        // Each of the low four bits sets one plane: colour 5 gives ones in planes 0 and 2 and
        // zeros in planes 1 and 3. With set/reset enabled on all planes the byte written does not
        // matter, so FillSpans gets 0.
        SetGraphicsRegister(bus_, kGraphicsSetReset, value);
        SetGraphicsRegister(bus_, kGraphicsEnableSetReset, 0x0F);
        SetGraphicsRegister(bus_, kGraphicsBitMask, 0xFF);
        FillSpans(row, 0);
        // If set/reset stayed enabled, later writes would draw this colour instead of their own
        // data.
        SetGraphicsRegister(bus_, kGraphicsEnableSetReset, 0x00);
        SetGraphicsRegister(bus_, kGraphicsSetReset, 0x00);
        SetGraphicsRegister(bus_, kGraphicsBitMask, 0xFF);
        break;
      default: {
        // At one bit per pixel only bit 0 of the colour counts, spread over eight pixels: 7 gives
        // FFh, 6 gives 00h. The other layouts take the caller's byte unchanged.
        const uint8_t byte = screen_.mcgaHigh ? ((value & 1) ? 0xFF : 0x00) : value;
        FillSpans(row, byte);
        break;
      }
    }
  }

 private:
  // Mode 17 has the planar layout in the table, but the MCGA has no planes to program, so kCga is
  // reported to lead Copy and Fill to their plain byte branches. The helpers below must keep
  // asking info->layout: the lines still follow one another, without the two CGA banks.
  ModeLayout Layout() const { return screen_.mcgaHigh ? ModeLayout::kCga : screen_.info->layout; }
  // The width of an eight-pixel cell: 8 bytes at a byte per pixel, 2 at two bits per pixel (modes
  // 4 and 5), else 1. Text rows do not come through here.
  int BytesPerCell() const {
    if (screen_.info->layout == ModeLayout::kLinear256) return 8;
    if (screen_.info->layout == ModeLayout::kCga && screen_.info->mode != 6) return 2;
    return 1;
  }
  int LinesPerRow() const {
    return screen_.info->layout == ModeLayout::kCga ? 8 : screen_.charHeight;
  }
  uint32_t ScanlineStart(int row, int line) const {
    const int y = row * LinesPerRow() + line;
    if (screen_.info->layout == ModeLayout::kCga) {
      return screen_.base + (y & 1) * 0x2000u + (y >> 1) * 80u;
    }
    const int bytesPerLine =
        screen_.info->layout == ModeLayout::kLinear256 ? 320 : screen_.info->width / 8;
    return screen_.base + static_cast<uint32_t>(y * bytesPerLine);
  }
  template <typename Visit>
  void ForEachByte(int row, Visit visit) {
    const int first = left_ * BytesPerCell();
    // One past the last byte: in mode 4, columns 10 to 19 cover bytes 20 to 39.
    const int last = (right_ + 1) * BytesPerCell();
    for (int line = 0; line < LinesPerRow(); ++line) {
      const uint32_t start = ScanlineStart(row, line);
      for (int byte = first; byte < last; ++byte) visit(start + byte, line, byte);
    }
  }

  // Writes `value` to every byte ForEachByte visits, lines that follow on
  // from each other as one span.
  void FillSpans(int row, uint8_t value) {
    // Over the full width of mode 18 each line of 80 bytes ends where the next begins, so sixteen
    // lines go out as one span of 1280 bytes. A narrower window, or the CGA's alternating banks,
    // gives a span for each line.
    const uint32_t first = static_cast<uint32_t>(left_ * BytesPerCell());
    const uint32_t bytes = static_cast<uint32_t>((right_ + 1) * BytesPerCell()) - first;
    uint32_t spanStart = 0, spanBytes = 0;
    for (int line = 0; line < LinesPerRow(); ++line) {
      const uint32_t start = ScanlineStart(row, line) + first;
      if (spanBytes != 0 && spanStart + spanBytes == start) {
        spanBytes += bytes;
        continue;
      }
      // The first pass comes here with no span collected yet, so WriteSpan must accept a count of
      // 0.
      bus_.WriteSpan(spanStart, spanBytes, 1, value);
      spanStart = start;
      spanBytes = bytes;
    }
    // The last span is still pending when the loop ends.
    bus_.WriteSpan(spanStart, spanBytes, 1, value);
  }

  SystemBus& bus_;
  // A reference, so the Screen has to outlive the mover; ScrollWindow keeps both as locals, the
  // Screen declared first.
  const Screen& screen_;
  int left_;
  int right_;
};

void ScrollWindow(Machine& machine, const Registers& regs, bool up) {
  Screen screen;
  if (!CurrentScreen(machine, &screen)) return;
  const int top = regs.ch();
  const int left = regs.cl();
  // The lower right corner is clipped to the screen, so DX may name cells beyond it. A window that
  // starts off the screen or is inside out then fails the test below and nothing is drawn.
  const int bottom = regs.dh() < screen.rows ? regs.dh() : screen.rows - 1;
  const int right = regs.dl() < screen.columns ? regs.dl() : screen.columns - 1;
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  // A count of 0, or one above the window's height, clears the window: lines equals height, no row
  // is left to copy and every row is filled.
  const int lines = (regs.al() == 0 || regs.al() > height) ? height : regs.al();
  WindowMover mover(machine, screen, left, right);
  if (up) {
    // Going up, rows are copied from the top so that each source is read before it is overwritten.
    // With rows 2 to 10 and 3 lines, rows 2 to 7 take 5 to 10, and 8 to 10 are filled.
    for (int row = top; row + lines <= bottom; ++row) mover.Copy(row, row + lines);
    for (int row = bottom - lines + 1; row <= bottom; ++row) mover.Fill(row, regs.bh());
  } else {
    // Going down needs the opposite order: in the same window rows 10 to 5 take 7 to 2, and 2 to 4
    // are filled.
    for (int row = bottom; row - lines >= top; --row) mover.Copy(row, row - lines);
    for (int row = top; row < top + lines; ++row) mover.Fill(row, regs.bh());
  }
}

// ---- cursor, pages and text output ----

void SetCursor(Machine& machine, int page, int column, int row) {
  // The data area has room for eight positions, so the page number wraps.
  page &= 7;
  SetBdaWord(machine, static_cast<uint16_t>(bda::kCursorPositions + 2 * page),
             static_cast<uint16_t>((row << 8) | column));
  // The card has a single cursor, which belongs to the page shown; for another page only the
  // stored position changes.
  if (page != BdaByte(machine, bda::kActivePage)) return;
  const int columns = BdaWord(machine, bda::kColumns);
  // The CRTC counts cells, not bytes, hence the halved page start. On page 1 of mode 3, row 2,
  // column 5 is 2048 + 160 + 5 = 2213, sent as 08h and A5h.
  const uint16_t at =
      static_cast<uint16_t>(BdaWord(machine, bda::kPageStart) / 2 + row * columns + column);
  WriteCrtc(machine, kCrtcCursorHigh, static_cast<uint8_t>(at >> 8));
  WriteCrtc(machine, kCrtcCursorLow, static_cast<uint8_t>(at));
}

uint16_t CursorOf(Machine& machine, int page) {
  return BdaWord(machine, static_cast<uint16_t>(bda::kCursorPositions + 2 * (page & 7)));
}

// The text cell at a page's cursor, or 0 outside the text modes.
uint32_t CellAddress(Machine& machine, int page, int column, int row) {
  const int mode = BdaByte(machine, bda::kVideoMode);
  // No text cell lies at address 0, so callers can take 0 to mean that there is none.
  if (!IsTextMode(mode)) return 0;
  const uint32_t segment = mode == 7 ? 0xB0000 : 0xB8000;
  return segment + (page & 7) * BdaWord(machine, bda::kPageSize) +
         (row * BdaWord(machine, bda::kColumns) + column) * 2u;
}

void WriteCharacters(Machine& machine, const Registers& regs, bool withAttribute) {
  const uint16_t cursor = CursorOf(machine, regs.bh());
  uint32_t at = CellAddress(machine, regs.bh(), cursor & 0xFF, cursor >> 8);
  if (at == 0) return;
  // CX cells are written from the cursor on, running into the next row where the count reaches
  // past this one. A count of 0 writes nothing, and the cursor stays where it is.
  for (int i = 0; i < regs.cx; ++i, at += 2) {
    machine.bus().Write(at, regs.al());
    if (withAttribute) machine.bus().Write(at + 1, regs.bl());
  }
}

void Teletype(Machine& machine, uint8_t character) {
  const int page = BdaByte(machine, bda::kActivePage);
  const uint16_t cursor = CursorOf(machine, page);
  int column = cursor & 0xFF;
  int row = cursor >> 8;
  Screen screen;
  // Outside the text modes neither memory nor the cursor changes.
  if (!CurrentScreen(machine, &screen) || screen.info->layout != ModeLayout::kText) return;
  switch (character) {
    case 0x07:
      return;
    case 0x08:
      // Backspace only moves the cursor: the character stays, and column 0 is the limit.
      if (column > 0) --column;
      break;
    case 0x0D:
      column = 0;
      break;
    case 0x0A:
      ++row;
      break;
    default: {
      const uint32_t at = CellAddress(machine, page, column, row);
      // The attribute byte is left alone, so the character takes the colours already in the cell.
      machine.bus().Write(at, character);
      if (++column >= screen.columns) {
        column = 0;
        ++row;
      }
      break;
    }
  }
  // A line feed or a full line on the last row ends up one row too low; the screen then scrolls up
  // by one line and the cursor stays on the last row.
  if (row >= screen.rows) {
    row = screen.rows - 1;
    Registers scroll;
    scroll.ax = 0x0601;
    // The new bottom row gets the attribute found at the cursor's column there, read before the
    // scroll moves it away.
    scroll.set_bh(machine.bus().Read(CellAddress(machine, page, column, row) + 1));
    scroll.dx = static_cast<uint16_t>(((screen.rows - 1) << 8) | (screen.columns - 1));
    ScrollWindow(machine, scroll, true);
  }
  SetCursor(machine, page, column, row);
}

void SelectPage(Machine& machine, uint8_t page) {
  page &= 7;
  const uint16_t start = static_cast<uint16_t>(page * BdaWord(machine, bda::kPageSize));
  // The active page and its start must be stored before SetCursor runs below: it moves the card's
  // cursor only for the active page and adds this start.
  SetBdaByte(machine, bda::kActivePage, page);
  SetBdaWord(machine, bda::kPageStart, start);
  const bool text = IsTextMode(BdaByte(machine, bda::kVideoMode));
  // In text modes the CRTC's start address counts cells: page 1 of mode 3 starts at byte 1000h, so
  // 0800h is sent.
  const uint16_t address = text ? start / 2 : start;
  WriteCrtc(machine, kCrtcStartHigh, static_cast<uint8_t>(address >> 8));
  WriteCrtc(machine, kCrtcStartLow, static_cast<uint8_t>(address));
  const uint16_t cursor = CursorOf(machine, page);
  SetCursor(machine, page, cursor & 0xFF, cursor >> 8);
}

void SetColourPalette(Machine& machine, const Registers& regs) {
  uint8_t palette = BdaByte(machine, bda::kPalette);
  if (regs.bh() == 0) {
    // BH=0 replaces the low five bits and BH=1 bit 5 alone. From 30h, BH=0 with BL=1 gives 21h,
    // while BH=1 with BL=0 gives 10h. The stored byte supplies the bits that are kept.
    palette = static_cast<uint8_t>((palette & 0xE0) | (regs.bl() & 0x1F));
  } else if (regs.bh() == 1) {
    palette = static_cast<uint8_t>((palette & 0xDF) | ((regs.bl() & 1) ? 0x20 : 0));
  } else {
    return;
  }
  SetBdaByte(machine, bda::kPalette, palette);
  machine.bus().Out(kCgaColourSelect, palette);
}

}  // namespace

// Results go back in the caller's record; a function not listed here leaves it unchanged.
void RunVideoBios(Machine& machine, Registers& regs) {
  SystemBus& bus = machine.bus();
  switch (regs.ah()) {
    case 0x00:
      SetMode(machine, regs.al());
      break;
    case 0x01:
      SetBdaWord(machine, bda::kCursorShape, regs.cx);
      WriteCrtc(machine, kCrtcCursorStart, regs.ch());
      WriteCrtc(machine, kCrtcCursorEnd, regs.cl());
      break;
    case 0x02:
      SetCursor(machine, regs.bh(), regs.dl(), regs.dh());
      break;
    case 0x03:
      regs.dx = CursorOf(machine, regs.bh());
      regs.cx = BdaWord(machine, bda::kCursorShape);
      break;
    case 0x05:
      SelectPage(machine, regs.al());
      break;
    case 0x06:
    case 0x07:
      ScrollWindow(machine, regs, regs.ah() == 0x06);
      break;
    case 0x08: {
      const uint16_t cursor = CursorOf(machine, regs.bh());
      const uint32_t at = CellAddress(machine, regs.bh(), cursor & 0xFF, cursor >> 8);
      // The character goes to AL and the attribute to AH; outside the text modes AX is left as it
      // came.
      if (at != 0) regs.ax = static_cast<uint16_t>(bus.Read(at) | (bus.Read(at + 1) << 8));
      break;
    }
    case 0x09:
    case 0x0A:
      WriteCharacters(machine, regs, regs.ah() == 0x09);
      break;
    case 0x0B:
      SetColourPalette(machine, regs);
      break;
    case 0x0E:
      Teletype(machine, regs.al());
      break;
    case 0x0F:
      regs.set_al(BdaByte(machine, bda::kVideoMode));
      regs.set_ah(BdaByte(machine, bda::kColumns));
      regs.set_bh(BdaByte(machine, bda::kActivePage));
      break;
    case 0x12:
      if (regs.bl() == 0x10) {
        // With no EGA or VGA fitted BL keeps its 10h, which is how a program tells that there is
        // none.
        if (const DisplayCard* ega = FittedEgaOrVga(bus)) {
          regs.set_bh(OnMonochromeDisplay(ega->config()) ? 1 : 0);
          regs.set_bl(3);  // 256 KiB
          regs.set_ch(0);
          regs.set_cl(static_cast<uint8_t>(EgaSwitchSetting(ega->config())));
        }
      }
      break;
    case 0x1A: {
      // The card that supplies the BIOS decides whether there is an answer, while the codes
      // describe the active and inactive cards. AL=1Ah on return tells the program that the
      // function exists.
      const DisplayCard* bios = bus.biosCard();
      const bool answers =
          bios != nullptr && (bios->kind() == CardKind::kVga || bios->kind() == CardKind::kMcga);
      if (answers && regs.al() <= 1) {
        if (regs.al() == 0) {
          regs.set_bl(DisplayCombinationCode(bus.activeCard()));
          regs.set_bh(DisplayCombinationCode(bus.inactiveCard()));
        }
        regs.set_al(0x1A);
      }
      break;
    }
    default:
      break;
  }
}

void VideoInterrupt(Registers& regs) { RunVideoBios(CurrentMachine(), regs); }

}  // namespace platform
