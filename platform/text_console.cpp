/*
 * Forwards each console call to the device of the machine that is current at that moment. The
 * device is looked up anew every time, so once another machine is installed the same functions
 * work on that one's window, attribute and pending key. A line end goes through the same write
 * path as text, and so scrolls and notices Ctrl-Break alike.
 */
#include "platform/text_console.h"

#include "platform/machine.h"
#include "platform/text_console_device.h"

namespace platform {

namespace {
TextConsoleDevice& Console() { return CurrentMachine().textConsole(); }
}  // namespace

void StartConsole() { Console().Start(); }
uint8_t ConsoleStartupMode() { return Console().startupMode(); }

void SetTextMode(uint8_t mode) { Console().SetTextMode(mode); }
void ClearScreen() { Console().ClearScreen(); }
void SetTextAttribute(uint8_t attribute) { Console().SetTextAttribute(attribute); }
uint8_t TextAttribute() { return Console().textAttribute(); }
void SetWindow(int left, int top, int right, int bottom) {
  Console().SetWindow(left, top, right, bottom);
}
void MoveCursor(int column, int row) { Console().MoveCursor(column, row); }
int CursorColumn() { return Console().CursorColumn(); }
int CursorRow() { return Console().CursorRow(); }

void WriteText(std::string_view text, int fieldWidth) { Console().Write(text, fieldWidth); }
void WriteLineEnd() { Console().Write("\r\n", 0); }

uint8_t ReadKey() { return Console().ReadKey(); }
bool KeyPressed() { return Console().KeyPressed(); }
void Delay(int milliseconds) { Console().Delay(milliseconds); }

}  // namespace platform
