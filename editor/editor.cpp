#include "editor/editor.h"

#include <string_view>

#include "display/draw.h"
#include "display/graphics_layout.h"
#include "display/key_event.h"
#include "display/video_modes.h"
#include "platform/key_codes.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/video_ports.h"

namespace kurvo {

namespace {

constexpr std::string_view kOperatorPrompt =
    "Operator Set: [+,-,*,/,^,Sin,Cos,Tan,Ln,Exp] . . . Hit \"Enter\" to end Edit     ";
constexpr std::string_view kFunctionLabel = "Fcn(X) = ";

constexpr int16_t kLeftColumn = 10;
constexpr int16_t kRightColumn = 78;
// The window is 69 columns wide and never shows a place beyond 253.
constexpr int kWindowWidth = 69;
// Typing stops growing the text at kLongestTypedText characters: whatever
// an insertion pushes onto the place after them is dropped.
constexpr int kDroppedPlace = kLongestTypedText + 1;
// The arrows stop here; typing can take the cursor one place further.
constexpr int kLastArrowPosition = 253;
constexpr int kCapacity = 255;

constexpr uint8_t kEnter = 13;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kCtrlS = 19;

// Places are counted from 1, as the Text position counts them.
void InsertAt(FunctionText& text, int place, char c) {
  int length = text.length;
  if (length == kCapacity) --length;  // the last character falls off
  for (int i = length; i >= place; --i) text.places[i] = text.places[i - 1];
  text.places[place - 1] = c;
  text.length = static_cast<uint8_t>(length + 1);
}

void DeleteAt(FunctionText& text, int place) {
  if (place < 1 || place > text.length) return;
  for (int i = place; i < text.length; ++i) text.places[i - 1] = text.places[i];
  text.places[text.length - 1] = ' ';
  --text.length;
}

void AppendBlank(FunctionText& text) {
  if (text.length == kCapacity) return;
  text.places[text.length] = ' ';
  ++text.length;
}

// Right, Left, Home, End and Del.
void EditExtendedKey(FunctionText& text, int16_t& position, int16_t& screenColumn, int16_t row,
                     int16_t leftColumn, int16_t rightColumn) {
  switch (keyEvent.scanCode) {
    case platform::scan::kRight:
      if (position < kLastArrowPosition) {
        ++position;
        if (screenColumn < rightColumn) {
          ++screenColumn;
        } else {
          ShowEditSlice(position, screenColumn, row, leftColumn, rightColumn, text);
        }
      }
      break;
    case platform::scan::kLeft:
      if (position > 1) {
        --position;
        if (screenColumn > leftColumn) {
          --screenColumn;
        } else {
          ShowEditSlice(position, screenColumn, row, leftColumn, rightColumn, text);
        }
      }
      break;
    case platform::scan::kHome:
      position = 1;
      screenColumn = leftColumn;
      ShowEditSlice(position, screenColumn, row, leftColumn, rightColumn, text);
      break;
    case platform::scan::kEnd:
      position = text.length;
      if (text.length > kWindowWidth) {
        screenColumn = rightColumn;
        ShowEditSlice(position, screenColumn, row, leftColumn, rightColumn, text);
      } else {
        screenColumn = static_cast<int16_t>(leftColumn - 1 + text.length);
      }
      break;
    case platform::scan::kDelete: {
      // Blank the tail first so that the window wipes what the cut removes.
      for (int i = position; i <= text.length; ++i) text.places[i - 1] = ' ';
      ShowEditSlice(position, screenColumn, row, leftColumn, rightColumn, text);
      text.length = static_cast<uint8_t>(position - 1);
      AppendBlank(text);
      break;
    }
    default:
      break;
  }
}

}  // namespace

bool IsAccepted(uint8_t c) {
  return c == ' ' || (c >= '(' && c <= '+') || (c >= '-' && c <= '/') || (c >= '0' && c <= '9') ||
         (c >= 'A' && c <= 'Z') || c == '^' || (c >= 'a' && c <= 'z');
}

void EditFunction(FunctionText& text, int16_t& position, int16_t& screenColumn) {
  SetTextCursor(1, 1);
  DrawText(kOperatorPrompt);
  SetTextCursor(1, static_cast<int16_t>(geometry.textRows));
  DrawText(kFunctionLabel);
  int16_t row = static_cast<int16_t>(geometry.textRows);
  SetTextCursor(screenColumn, row);
  ShowEditSlice(position, screenColumn, row, kLeftColumn, kRightColumn, text);
  do {
    EditKey(text, position, screenColumn, row, kLeftColumn, kRightColumn);
  } while (keyEvent.character != kEnter);
}

void EditKey(FunctionText& text, int16_t& position, int16_t& screenColumn, int16_t& row,
             int16_t leftColumn, int16_t rightColumn) {
  WaitKeyWithMark(screenColumn, row);
  // A cursor past the end lengthens the text, whatever the key.
  while (text.length < position && text.length < kCapacity) AppendBlank(text);

  const uint8_t c = keyEvent.character;
  if (IsAccepted(c)) {
    if (position > kLastArrowPosition) return;
    InsertAt(text, position, static_cast<char>(c));
    if (text.length >= kDroppedPlace) DeleteAt(text, kDroppedPlace);
    ++position;
    if (screenColumn < rightColumn) ++screenColumn;
    ShowEditSlice(position, screenColumn, row, leftColumn, rightColumn, text);
  } else if (c == 0) {
    EditExtendedKey(text, position, screenColumn, row, leftColumn, rightColumn);
  } else if (c == kBackspace || c == kCtrlS) {
    if (position > 1) {
      --position;
      DeleteAt(text, position);
      if (screenColumn > leftColumn) --screenColumn;
      ShowEditSlice(position, screenColumn, row, leftColumn, rightColumn, text);
    }
  }
  // Every other character, Enter among them, changes nothing.
}

void ShowEditSlice(int16_t position, int16_t screenColumn, int16_t row, int16_t leftColumn,
                   int16_t rightColumn, const FunctionText& text) {
  (void)rightColumn;  // the window width is fixed at 69 columns
  const int start = position - (screenColumn - leftColumn);
  const int count = (254 - start > kWindowWidth - 1) ? kWindowWidth : 254 - start;
  SetTextCursor(leftColumn, row);
  std::string_view slice;
  if (start >= 1 && start <= text.length && count > 0) {
    slice =
        text.view().substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
  }
  DrawText(slice);
  // Wipes the character that a deletion moved off the end of the text.
  if (static_cast<int>(slice.size()) < count) DrawText(" ");
  SetTextCursor(screenColumn, row);
}

void WaitKeyWithMark(int16_t column, int16_t row) {
  int y = geometry.charHeight * row - 1;
  if (geometry.mode != 6) y -= 3;
  const uint16_t segment = geometry.videoSegment;
  if (geometry.mode > 7) {
    // Planar: the latches keep the eight pixels while the mark shows, and
    // write mode 1 puts them back.
    using platform::kGraphicsData;
    using platform::kGraphicsIndex;
    const auto offset = static_cast<uint16_t>(y * geometry.textColumns + column - 1);
    platform::Out(kGraphicsData, 0xFF);  // the bit mask: all eight pixels
    (void)platform::PeekByte(segment, offset);
    platform::PokeByte(segment, offset, colours.foreground);
    ReadBiosKey(keyEvent.character, keyEvent.scanCode);
    platform::Out(kGraphicsIndex, platform::kGraphicsMode);
    platform::Out(kGraphicsData, platform::kWriteMode1);
    platform::PokeByte(segment, offset, 0);
    platform::Out(kGraphicsData, kPlanarDrawingMode);
    platform::Out(kGraphicsIndex, platform::kGraphicsBitMask);
  } else {
    const uint16_t offset =
        geometry.mode == 6 ? CgaByteOffset(column - 1, y) : HerculesByteOffset(column - 1, y);
    const uint8_t kept = platform::PeekByte(segment, offset);
    platform::PokeByte(segment, offset, 0xFF);
    ReadBiosKey(keyEvent.character, keyEvent.scanCode);
    platform::PokeByte(segment, offset, kept);
  }
  SetTextCursor(column, row);
}

}  // namespace kurvo
