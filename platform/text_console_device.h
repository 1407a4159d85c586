// The console library's state and its operations, held by the current
// machine (Machine::textConsole()). The free functions of text_console.h
// forward here.
//
// The cursor itself is not kept here: like the run time, the console keeps the
// BIOS cursor of page 0 (0040:0050) as the one place that holds it, so a mode
// set through the BIOS and the console agree on where the cursor is.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

class Machine;

// Absolute screen columns and rows, counted from 1, edges included.
struct TextWindow {
  int left = 1;
  int top = 1;
  int right = 80;
  int bottom = 25;
};

class TextConsoleDevice {
 public:
  explicit TextConsoleDevice(Machine& machine);

  void Start();
  uint8_t startupMode() const { return startupMode_; }

  void SetTextMode(uint8_t mode);
  void ClearScreen();
  void SetTextAttribute(uint8_t attribute) { attribute_ = attribute; }
  uint8_t textAttribute() const { return attribute_; }

  void SetWindow(int left, int top, int right, int bottom);
  const TextWindow& window() const { return window_; }
  int screenRows() const { return screenRows_; }

  // Window-relative, as text_console.h describes.
  void MoveCursor(int column, int row);
  int CursorColumn() const;
  int CursorRow() const;

  void Write(std::string_view text, int fieldWidth);

  uint8_t ReadKey();
  bool KeyPressed();
  void Delay(int milliseconds);

 private:
  // Absolute cursor, counted from 1, read from and written to the BIOS data area.
  struct Cursor {
    int column = 1;
    int row = 1;
  };
  Cursor BiosCursor() const;
  void SetBiosCursor(Cursor cursor);

  // The screen size and whole-screen window after a mode change.
  void TakeScreenSize();
  void ScrollWindowUp(uint16_t segment, int stride);
  // Acts on a pending Ctrl-Break: ends the program with exit code 255.
  void CheckBreak();

  Machine& machine_;
  TextWindow window_;
  int screenColumns_ = 80;
  int screenRows_ = 25;
  uint8_t attribute_ = 0x07;
  uint8_t startupMode_ = 3;
  // The scan code of an extended key whose 0 has been handed out already.
  std::optional<uint8_t> pendingScanCode_;
};

}  // namespace platform
