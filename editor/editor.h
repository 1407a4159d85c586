// The function line editor and the key wait with the cursor mark.
#pragma once

#include <cstdint>

#include "editor/function_text.h"

namespace kurvo {

// The editor's window on the bottom row is columns 10 to 78 (69 columns);
// column c shows the character at position - screenColumn + c. Positions
// count from 1, as textPosition does.

// Alt-F, and the plotting pass after a failed compile: draws the operator
// prompt on row 1 and "Fcn(X) = " on row textRows, shows the slice around
// the cursor, then runs EditKey until a key with character 13 (Enter).
// Changes text, position and the caller's screenColumn, keyEvent and
// textCursor.
void EditFunction(FunctionText& text, int16_t& position, int16_t& screenColumn);

// Typing grows the Function text to at most this many characters.
constexpr int kLongestTypedText = 252;

// The characters a formula may hold: those that typing inserts.
bool IsAccepted(uint8_t c);

// One key of the editor, read with WaitKeyWithMark. A position past the end
// first pads the text with blanks. Typing a character a formula may hold
// inserts it at position (what lands on place 253 is dropped, so the text
// grows to 252 characters at most; past position 253 typing does nothing);
// Left, Right, Home, End, Del, Backspace and Ctrl-S move and delete; every
// other key does nothing. Keeps position in 1 to 254 and screenColumn in
// leftColumn to rightColumn; row is not changed.
void EditKey(FunctionText& text, int16_t& position, int16_t& screenColumn, int16_t& row,
             int16_t leftColumn, int16_t rightColumn);

// Draws the window from leftColumn on: up to 69 characters of the text from
// position - (screenColumn - leftColumn) on, never one beyond place 253,
// and one blank after a slice shorter than that (it wipes what a deletion
// moved off the end). Leaves textCursor at (screenColumn, row). The width
// is fixed, so rightColumn is not used.
void ShowEditSlice(int16_t position, int16_t screenColumn, int16_t row, int16_t leftColumn,
                   int16_t rightColumn, const FunctionText& text);

// Reads one key into the Key event (ReadBiosKey: Ctrl-C and Ctrl-Break end
// the program) while the cursor mark, the cell's eight pixels lit in the
// foreground on one pixel row (charHeight x row - 1 in mode 6, 3 rows higher
// in the others), shows under the cell at (column, row); the pixels are put
// back after the key. In planar modes the controller is left in
// kPlanarDrawingMode with its index on the bit mask. Leaves textCursor at
// (column, row).
void WaitKeyWithMark(int16_t column, int16_t row);

}  // namespace kurvo
