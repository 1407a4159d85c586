/*
 * Keeps a text window, an attribute and a half-delivered extended key, and turns console calls
 * into BIOS interrupts or direct writes to text memory. Start and SetTextMode take the screen size
 * and reset the window, against which later clears, cursor moves and writes are measured. Write
 * reads the BIOS cursor once, works on a local copy and stores it at the end. Write and ReadKey
 * look for a pending Ctrl-Break first, which ends the program before they do anything else.
 */
#include "platform/text_console_device.h"

#include <algorithm>

#include "platform/bios.h"
#include "platform/bios_data.h"
#include "platform/exit.h"
#include "platform/host_interface.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/memory.h"

namespace platform {

namespace {

constexpr uint8_t kBlank = 0x20;
constexpr uint8_t kNormalAttribute = 0x07;
constexpr int kBreakExitCode = 255;

bool IsTextMode(uint8_t mode) { return mode <= 3 || mode == 7; }

uint8_t BiosVideoMode() {
  Registers regs;
  regs.ax = 0x0F00;
  VideoInterrupt(regs);
  return regs.al() & 0x7F;  // bit 7 is the "memory not cleared" flag of the last set
}

void BiosSetMode(uint8_t mode) {
  Registers regs;
  regs.ax = mode;
  VideoInterrupt(regs);
}

// Where the text screen lives and how wide a row of it is, as the BIOS says
// now: a program may have changed the mode behind the console's back.
uint16_t TextSegment() {
  return PeekByte(kBiosDataSegment, bda::kVideoMode) == 7 ? 0xB000 : 0xB800;
}

int RowStride() {
  int columns = PeekWord(kBiosDataSegment, bda::kColumns);
  return columns > 0 ? columns : 80;
}

// A cell takes two bytes, character then attribute: column 5 of row 3 at stride 80 gives (2 * 80 +
// 4) * 2 = 328.
uint16_t CellOffset(int column, int row, int stride) {
  return static_cast<uint16_t>(((row - 1) * stride + (column - 1)) * 2);
}

}  // namespace

TextConsoleDevice::TextConsoleDevice(Machine& machine) : machine_(machine) {}

void TextConsoleDevice::Start() {
  if (!IsTextMode(BiosVideoMode())) {
    BiosSetMode(3);
  }
  // Read back rather than assumed to be 3, since a monochrome card answers a request for mode 3
  // with mode 7.
  startupMode_ = BiosVideoMode();
  TakeScreenSize();
  attribute_ = kNormalAttribute;
  pendingScanCode_.reset();
}

void TextConsoleDevice::SetTextMode(uint8_t mode) {
  BiosSetMode(mode);
  TakeScreenSize();
  attribute_ = kNormalAttribute;
  SetBiosCursor({1, 1});
}

void TextConsoleDevice::TakeScreenSize() {
  int columns = PeekWord(kBiosDataSegment, bda::kColumns);
  screenColumns_ = std::clamp(columns, 1, 255);
  // Only an EGA-class BIOS keeps the row count; it answers the EGA
  // information call by changing BL.
  Registers regs;
  regs.ax = 0x1200;
  regs.bx = 0x0010;
  VideoInterrupt(regs);
  screenRows_ = 25;
  // BL still 10h means that the call went unanswered, and 25 rows stand. Otherwise a stored 42
  // gives 43 rows, while a stored 0 also leaves 25.
  if (regs.bl() != 0x10) {
    int rowsMinusOne = PeekByte(kBiosDataSegment, bda::kRowsMinusOne);
    if (rowsMinusOne > 0) screenRows_ = rowsMinusOne + 1;
  }
  window_ = TextWindow{1, 1, screenColumns_, screenRows_};
}

void TextConsoleDevice::ClearScreen() {
  Registers regs;
  // AH 06h scrolls up and AL 0 blanks the whole window; the BIOS counts the corners from 0, hence
  // each minus one. The call leaves the cursor alone, so it is placed separately.
  regs.ax = 0x0600;
  regs.set_bh(attribute_);
  regs.set_ch(static_cast<uint8_t>(window_.top - 1));
  regs.set_cl(static_cast<uint8_t>(window_.left - 1));
  regs.set_dh(static_cast<uint8_t>(window_.bottom - 1));
  regs.set_dl(static_cast<uint8_t>(window_.right - 1));
  VideoInterrupt(regs);
  SetBiosCursor({window_.left, window_.top});
}

void TextConsoleDevice::SetWindow(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > screenColumns_ || bottom > screenRows_ || left > right ||
      top > bottom) {
    return;
  }
  window_ = TextWindow{left, top, right, bottom};
  SetBiosCursor({left, top});
}

void TextConsoleDevice::MoveCursor(int column, int row) {
  if (column < 1 || row < 1) return;
  int absoluteColumn = window_.left + column - 1;
  int absoluteRow = window_.top + row - 1;
  if (absoluteColumn > window_.right || absoluteRow > window_.bottom) return;
  SetBiosCursor({absoluteColumn, absoluteRow});
}

// Can come out below 1 when the BIOS cursor stands left of the window: only the next Write brings
// it back inside.
int TextConsoleDevice::CursorColumn() const { return BiosCursor().column - window_.left + 1; }

int TextConsoleDevice::CursorRow() const { return BiosCursor().row - window_.top + 1; }

TextConsoleDevice::Cursor TextConsoleDevice::BiosCursor() const {
  return Cursor{PeekByte(kBiosDataSegment, bda::kCursorPositions) + 1,
                PeekByte(kBiosDataSegment, bda::kCursorPositions + 1) + 1};
}

void TextConsoleDevice::SetBiosCursor(Cursor cursor) {
  PokeByte(kBiosDataSegment, bda::kCursorPositions, static_cast<uint8_t>(cursor.column - 1));
  PokeByte(kBiosDataSegment, bda::kCursorPositions + 1, static_cast<uint8_t>(cursor.row - 1));
}

void TextConsoleDevice::Write(std::string_view text, int fieldWidth) {
  CheckBreak();
  const uint16_t segment = TextSegment();
  const int stride = RowStride();
  // A BIOS cursor left outside the window (by a mode set, say) would put
  // output outside it, even past the screen; output starts inside instead.
  Cursor at = BiosCursor();
  at.column = std::clamp(at.column, window_.left, window_.right);
  at.row = std::clamp(at.row, window_.top, window_.bottom);

  auto lineFeed = [&] {
    if (at.row < window_.bottom) {
      ++at.row;
    } else {
      ScrollWindowUp(segment, stride);
    }
  };
  auto put = [&](uint8_t c) {
    switch (c) {
      case '\r':
        at.column = window_.left;
        return;
      case '\n':
        lineFeed();
        return;
      case '\b':
        if (at.column > window_.left) --at.column;
        return;
      case '\a':
        return;
      default:
        break;
    }
    uint16_t offset = CellOffset(at.column, at.row, stride);
    PokeByte(segment, offset, c);
    PokeByte(segment, static_cast<uint16_t>(offset + 1), attribute_);
    // The wrap comes as soon as the last column is filled, not before the next character, so
    // writing the window's bottom-right cell scrolls at once.
    if (at.column < window_.right) {
      ++at.column;
    } else {
      at.column = window_.left;
      lineFeed();
    }
  };

  // Padding goes through put like text, so a wide field wraps and scrolls too. "ABC" in 5 columns
  // puts 2 blanks first.
  for (int i = static_cast<int>(text.size()); i < fieldWidth; ++i) put(kBlank);
  for (char c : text) put(static_cast<uint8_t>(c));
  SetBiosCursor(at);
}

void TextConsoleDevice::ScrollWindowUp(uint16_t segment, int stride) {
  // Rows are copied from the top down, so each source row is read before it is overwritten. A
  // window one row high skips this loop and is only blanked.
  for (int row = window_.top; row < window_.bottom; ++row) {
    for (int column = window_.left; column <= window_.right; ++column) {
      uint16_t from = CellOffset(column, row + 1, stride);
      uint16_t to = CellOffset(column, row, stride);
      PokeByte(segment, to, PeekByte(segment, from));
      PokeByte(segment, static_cast<uint16_t>(to + 1),
               PeekByte(segment, static_cast<uint16_t>(from + 1)));
    }
  }
  for (int column = window_.left; column <= window_.right; ++column) {
    uint16_t offset = CellOffset(column, window_.bottom, stride);
    PokeByte(segment, offset, kBlank);
    PokeByte(segment, static_cast<uint16_t>(offset + 1), attribute_);
  }
}

uint8_t TextConsoleDevice::ReadKey() {
  CheckBreak();
  // The second half of an extended key is handed out without asking the BIOS, so this call cannot
  // wait.
  if (pendingScanCode_) {
    uint8_t scanCode = *pendingScanCode_;
    pendingScanCode_.reset();
    return scanCode;
  }
  Registers regs;
  regs.ax = 0x0000;
  KeyboardInterrupt(regs);
  // Ctrl-Break may have come during the wait (its key word is the one taken).
  CheckBreak();
  // Character code 0 marks an extended key: for key word 3B00h this call returns 0 and the next
  // returns 3Bh.
  if (regs.al() == 0) pendingScanCode_ = regs.ah();
  return regs.al();
}

bool TextConsoleDevice::KeyPressed() {
  if (pendingScanCode_) return true;
  Registers regs;
  regs.ax = 0x0100;
  KeyboardInterrupt(regs);
  return !regs.zeroFlag;
}

void TextConsoleDevice::Delay(int milliseconds) {
  if (milliseconds <= 0) return;
  if (MachineHost* host = machine_.host()) host->Delay(machine_, milliseconds);
}

void TextConsoleDevice::CheckBreak() {
  Keyboard& keyboard = machine_.keyboard();
  if (!keyboard.breakPending()) return;
  // Cleared before the exit, so that the same key press does not also end the next program run on
  // this machine.
  keyboard.ClearBreak();
  ExitProgram(kBreakExitCode);
}

}  // namespace platform
