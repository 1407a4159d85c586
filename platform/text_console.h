// The run time's console library over the text screen of the current
// machine, as a program of the era used it: text modes, clear screen, a text
// attribute, a text window, cursor positioning, output with field widths and
// line ends (scrolling inside the window), read key without echo and delay.
//
// Output is written straight into the text mode's video memory (B800h, or
// B000h in mode 7) as the run time's direct video output does. Columns and
// rows are counted from 1. Cursor positions given to MoveCursor and read back
// by CursorColumn/CursorRow are relative to the window's top-left cell.
//
// Ctrl-Break: once the user has pressed Ctrl-Break, the next console output
// or key read ends the program with exit code 255.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// Starts the console: reads the mode in force; a mode other than 0 to 3 and
// 7 is replaced by mode 3 first. Sets the window to the whole screen.
void StartConsole();
// The BIOS mode number the console found (or set) at start.
uint8_t ConsoleStartupMode();

// Sets a text mode through the BIOS; the window becomes the whole screen,
// the text attribute 07h and the cursor goes home.
void SetTextMode(uint8_t mode);
// Fills the window with blanks in the text attribute; cursor to its top left.
void ClearScreen();
void SetTextAttribute(uint8_t attribute);
uint8_t TextAttribute();
// The window in absolute screen columns and rows. A window that does not fit
// the screen, or whose corners are swapped, is ignored. The cursor moves to
// the window's top-left cell.
void SetWindow(int left, int top, int right, int bottom);
// Window-relative; a place outside the window is ignored.
void MoveCursor(int column, int row);
int CursorColumn();
int CursorRow();

// Writes text at the cursor, right-aligned in fieldWidth columns when the
// text is shorter (blanks first). Characters go in the text attribute; CR
// goes to the window's left column, LF down one row, BS back one column,
// BEL sounds nothing; at the window's right edge output wraps, and below its
// bottom row the window scrolls up one row (the new row blank in the
// attribute).
void WriteText(std::string_view text, int fieldWidth = 0);
void WriteLineEnd();  // CR LF

// Reads one key without echo. An extended key comes in two calls: first 0,
// then its scan code.
uint8_t ReadKey();
// True when a key (or the second half of an extended key) is waiting.
bool KeyPressed();
// Waits the given number of milliseconds (a host turn: virtual or real time).
void Delay(int milliseconds);

}  // namespace platform
