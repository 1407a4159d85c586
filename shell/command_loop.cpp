#include "shell/command_loop.h"

#include <string>
#include <string_view>

#include "display/draw.h"
#include "display/key_event.h"
#include "display/video_modes.h"
#include "editor/function_text.h"
#include "shell/command_table.h"

namespace kurvo {

uint8_t commandCharacter = 0;

namespace {

constexpr std::string_view kStatusText =
    "Alt+ F=FuncEdit P=Plot S=Scale L=coLor C=Clear O=Output M=Mode H=Help Q=Quit    ";
static_assert(kStatusText.size() == 80);
constexpr std::string_view kFunctionLabel = "Fcn(X) = ";
// Columns 69 to 80 of the bottom row belong to the editor and the plotting
// pass's error message.
constexpr std::size_t kFunctionLineWidth = 68;
const std::string kBlankLine(80, ' ');

}  // namespace

void DrawStatusLine() {
  SetTextCursor(1, 1);
  DrawText(kStatusText);
}

void CommandPass() {
  DrawStatusLine();

  const int16_t bottomRow = static_cast<int16_t>(geometry.textRows);
  SetTextCursor(1, bottomRow);
  std::string line(kFunctionLabel);
  line += functionText.view();
  line = line.substr(0, kFunctionLineWidth);
  line += kBlankLine;
  line = line.substr(0, kFunctionLineWidth);
  DrawText(line);
  SetTextCursor(static_cast<int16_t>(kFunctionLabel.size() + 1), bottomRow);

  // Only an extended key (character 0) is a command.
  do {
    ReadBiosKey(commandCharacter, keyEvent.scanCode);
  } while (commandCharacter != 0);

  textPosition = 1;
  RunCommand(keyEvent.scanCode);
}

void ResetCommandLoopState() { commandCharacter = 0; }

}  // namespace kurvo
