/*
 * Shows the two framed text pages that open and close the program. Both take the same path:
 * InitDisplay, text mode, OpenFramedWindow, the text inside the window it leaves set, the
 * whole-screen window again, the prompt, and one key into keyEvent.character. The frame goes
 * straight into video memory, while the text goes through the console and so depends on the window
 * in force. The title page then enters a graphics mode chosen from the adapter, except on an MDA.
 */
#include "shell/screens.h"

#include <string>

#include "display/adapter_detection.h"
#include "display/key_event.h"
#include "display/video_modes.h"
#include "graph/axes.h"
#include "platform/bios_data.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/text_console.h"
#include "platform/video_ports.h"

namespace kurvo {

namespace {

// Code page 437 double-line box characters.
constexpr uint8_t kTopLeft = 201;
constexpr uint8_t kTopRight = 187;
constexpr uint8_t kBottomLeft = 200;
constexpr uint8_t kBottomRight = 188;
constexpr uint8_t kHorizontal = 205;
constexpr uint8_t kVertical = 186;
constexpr uint8_t kLeftJoin = 204;
constexpr uint8_t kRightJoin = 185;

using platform::kCgaModeControl;
using platform::kColourStatus;
constexpr uint8_t kVerticalRetrace = 0x08;  // bit 3 of the status port
constexpr uint8_t kVideoEnable = 0x08;      // bit 3 of the mode control port
// A CGA shows vertical retrace sixty times a second; a status port that has
// not shown it after this many reads never will, and the frame goes on
// without the wait rather than hang.
constexpr long kRetraceWaitLimit = 1L << 20;

constexpr std::string_view kPrompt = "Hit any key to continue";
// The 23-character prompt is right-aligned in this field, so it stands in columns 29 to 51 behind
// 28 blanks.
constexpr int kPromptField = 51;
constexpr std::string_view kNoGraphics = "Sorry, need graphics card.";
constexpr int kNoGraphicsMilliseconds = 3000;

// Written over the title screen's bottom border, columns 11 to 73.
constexpr std::string_view kBorderNotice =
    " Kurvo - plots Y = F(x) on CGA, EGA, VGA and Hercules displays ";
// A notice starting in column 11 ends at 11 + 63 - 1 = 73, which leaves border characters in
// columns 74 to 77 before the corner in 78.
static_assert(kBorderNotice.size() == 63);

// Columns and rows count from 1, and a cell takes two bytes, the character and then its attribute,
// so a row of 80 is 160 bytes: column 3 of row 2 is at 160 + 4 = 164.
uint16_t CellOffset(int column, int row) {
  return static_cast<uint16_t>((row - 1) * 160 + (column - 1) * 2);
}

void WriteLine(std::string_view text) {
  platform::WriteText(text);
  platform::WriteLineEnd();
}

// Rows 5 to 20 of the title screen, from column 11.
void WriteHelpText() {
  WriteLine("This program plots math functions of the form :  \"Y = F(x)\".");
  // The line end inside the text comes on top of WriteLine's own and leaves a blank row, here row
  // 7.
  WriteLine("Available commands are: \r\n");
  WriteLine("       \"Alt-F\" - To key-in a Function. ");
  WriteLine("                 Example : F(x) = (x/2) + Sin(x)");
  WriteLine("       \"Alt-P\" - To Plot the current function.");
  WriteLine("       \"Alt-S\" - To change graph scale.");
  WriteLine("       \"Alt-C\" - To Clear a plot.");
  WriteLine("       \"Alt-L\" - To set the display coLor.");
  WriteLine("       \"Alt-O\" - To print Out graph (9 pin printer req'd)");
  WriteLine("       \"Alt-Q\" - To Quit.\r\n");
  WriteLine("Functions are compiled before plotting.   Free software under the");
  WriteLine("MIT licence (LICENSE); the README tells how to build and run it.\r\n");
  platform::WriteText("Bug reports and questions go to the project's issue tracker.");
}

// Rows 5 to 18 of the closing screen, from column 11; at most 67 columns.
void WriteClosingText() {
  WriteLine("Thank you for using Kurvo.");
  WriteLine("");
  WriteLine("Kurvo plots functions of the form \"Y = F(x)\" on the graphics");
  WriteLine("screen of a CGA, EGA, VGA or Hercules display adapter, and");
  WriteLine("prints the graph on a 9-pin dot-matrix printer.");
  WriteLine("");
  WriteLine("Keys: Alt-F  key in a function      Alt-P  plot it");
  WriteLine("      Alt-S  change the scale       Alt-C  clear the plot");
  WriteLine("      Alt-L  colours                Alt-M  graphics mode");
  WriteLine("      Alt-O  print the graph        Alt-H  help");
  WriteLine("      Alt-Q  quit");
  WriteLine("");
  WriteLine("The README tells how to build, run and test Kurvo; the notes");
  platform::WriteText("under docs/ describe how it works.");
}

void WritePrompt() {
  platform::MoveCursor(1, 25);
  platform::WriteText(kPrompt, kPromptField);
  platform::MoveCursor(80, 25);
}

// The mode 7 test must come first: a monochrome EGA has the EGA adapter code too and would
// otherwise get 16. The last return also serves an MCGA and a machine with no adapter.
uint8_t ChooseGraphicsMode() {
  if (geometry.mode == 7) return 7;  // Hercules graphics
  if (adapterCode == kAdapterEga) return 16;
  if (adapterCode == kAdapterVga) return 18;
  return 6;
}

}  // namespace

void OpenFramedWindow(int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t columnInset,
                      int16_t rowInset, uint8_t attribute, std::string_view title) {
  title = title.substr(0, 80);
  const uint8_t modeControl =
      platform::PeekByte(platform::kBiosDataSegment, platform::bda::kModeControl);

  // CGA snow: blank the picture from the start of a vertical retrace while
  // the frame goes into video memory.
  if (cgaFlag) {
    for (long reads = 0; reads < kRetraceWaitLimit; ++reads) {
      if ((platform::In(kColourStatus) & kVerticalRetrace) != 0) break;
    }
    platform::Out(kCgaModeControl, modeControl & static_cast<uint8_t>(~kVideoEnable));
  }

  // Narrowing to 8 bits wraps a coordinate, so 259 draws at column 3. The loops count in int, so
  // they end even when an edge is 255.
  const uint8_t l = static_cast<uint8_t>(left);
  const uint8_t t = static_cast<uint8_t>(top);
  const uint8_t r = static_cast<uint8_t>(right);
  const uint8_t b = static_cast<uint8_t>(bottom);
  const uint16_t segment = geometry.videoSegment;
  for (int row = t; row <= b; ++row) {
    for (int column = l; column <= r; ++column) {
      const uint16_t offset = CellOffset(column, row);
      uint8_t frame = 0;
      // The left column is tested before the right and the top row before the bottom, so a frame
      // one column wide gets the left corners and a frame one row high gets the top corners.
      if (column == l) {
        if (row == t) {
          // Joins a frame whose bottom-left corner is already there.
          frame = platform::PeekByte(segment, offset) == kBottomLeft ? kLeftJoin : kTopLeft;
        } else {
          frame = row == b ? kBottomLeft : kVertical;
        }
      } else if (column == r) {
        if (row == t) {
          frame = platform::PeekByte(segment, offset) == kBottomRight ? kRightJoin : kTopRight;
        } else {
          frame = row == b ? kBottomRight : kVertical;
        }
      } else if (row == t || row == b) {
        frame = kHorizontal;
      }
      if (frame != 0) {
        platform::PokeByte(segment, offset, frame);
        platform::PokeByte(segment, static_cast<uint16_t>(offset + 1), attribute);
      }
    }
  }

  const int n = static_cast<int>(title.size());
  if (n > 0) {
    // Centres the title between the corners: 7 characters between columns 3 and 78 start at (78 -
    // 1 - 3 - 7) / 2 + 1 + 3 = 37. This has to precede SetWindow, because MoveCursor counts from
    // the corner of the window in force.
    platform::MoveCursor((r - 1 - l - n) / 2 + 1 + l, t);
    platform::WriteText(title);
  }

  // The window reaches the screen's right and bottom edges, not the frame's.
  platform::SetWindow(l + columnInset, t + rowInset, 80, 25);
  platform::MoveCursor(1, 1);
  platform::Out(kCgaModeControl, modeControl | kVideoEnable);
}

void ShowTitleScreen() {
  InitDisplay();
  LeaveGraphicsMode();
  OpenFramedWindow(3, 2, 78, 23, 8, 3, colours.textAttribute, " Kurvo ");
  WriteHelpText();
  // The notice and the prompt are placed by screen position, so the text window has to be given up
  // first. Row 23 is the frame's bottom border.
  platform::SetWindow(1, 1, 80, 25);
  platform::MoveCursor(11, 23);
  platform::WriteText(kBorderNotice);
  WritePrompt();
  keyEvent.character = platform::ReadKey();

  // An MDA has to leave before the mode is chosen: its mode is 7 as well, and ChooseGraphicsMode
  // would take it for a Hercules card.
  if (adapterCode == kAdapterMda) {
    platform::ClearScreen();
    platform::WriteText(kNoGraphics);
    platform::Delay(kNoGraphicsMilliseconds);
    return;
  }
  EnterGraphicsMode(ChooseGraphicsMode());
  DrawStandardAxes();
}

void ShowClosingScreen() {
  InitDisplay();
  LeaveGraphicsMode();
  OpenFramedWindow(3, 2, 78, 22, 8, 3, colours.textAttribute, "");
  WriteClosingText();
  platform::SetWindow(1, 1, 80, 25);
  WritePrompt();
  keyEvent.character = platform::ReadKey();
}

}  // namespace kurvo
