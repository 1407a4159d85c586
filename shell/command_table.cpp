// The one place where every subsystem meets the shell.
#include "shell/command_table.h"

#include <array>

#include "display/video_modes.h"
#include "editor/editor.h"
#include "editor/function_text.h"
#include "function/scale.h"
#include "graph/axes.h"
#include "graph/plot.h"
#include "platform/key_codes.h"
#include "printer/printer_dump.h"
#include "shell/colour_commands.h"
#include "shell/screens.h"

namespace kurvo {

namespace {

struct Command {
  uint8_t scanCode;
  void (*run)();
};

void EditFunctionCommand() {
  // The editor's screen column starts on the first character after the
  // "Fcn(X) = " label; the editor moves it as it scrolls.
  int16_t screenColumn = 10;
  EditFunction(functionText, textPosition, screenColumn);
}

void PlotFunctionCommand() {
  PlotFunction(functionText, scale, static_cast<int16_t>(geometry.leftMargin),
               static_cast<int16_t>(geometry.pixelWidth - 10), true);
}

constexpr std::array<Command, 8> kCommands = {{
    {platform::scan::kF, EditFunctionCommand},
    {platform::scan::kP, PlotFunctionCommand},
    {platform::scan::kS, SelectScale},
    {platform::scan::kC, ClearPlot},
    {platform::scan::kL, SelectColours},
    {platform::scan::kM, CycleGraphicsMode},
    {platform::scan::kO, PrintGraph},
    {platform::scan::kH, ShowTitleScreen},
}};

}  // namespace

void RunCommand(uint8_t scanCode) {
  for (const Command& command : kCommands) {
    if (command.scanCode == scanCode) {
      command.run();
      return;
    }
  }
}

}  // namespace kurvo
