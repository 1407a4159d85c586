// The main program of kurvo: start-up, the command loop and the end.
#include "display/adapter_detection.h"
#include "display/draw.h"
#include "display/key_event.h"
#include "display/video_modes.h"
#include "editor/function_text.h"
#include "function/compiler.h"
#include "function/scale.h"
#include "function/whole_power.h"
#include "graph/plot.h"
#include "platform/text_console.h"
#include "printer/printer_dump.h"
#include "shell/command_loop.h"
#include "shell/command_table.h"
#include "shell/program_entry.h"
#include "shell/screens.h"
#include "shell/self_check.h"

namespace kurvo {

namespace {

constexpr uint8_t kEsc = 27;

// The BIOS video mode the console found at start; set again at the end.
uint8_t startupVideoMode = 3;

// After each pass: Alt-Q was the command key, or the key that closed a help
// screen was Esc.
bool QuitRequested() { return keyEvent.scanCode == kQuitScanCode || keyEvent.character == kEsc; }

}  // namespace

void ResetProgramState() {
  ResetVideoModeState();
  ResetDrawState();
  ResetAdapterState();
  ResetKeyEvent();
  ResetFunctionText();
  ResetScale();
  ResetPlotEvaluator();
  ResetCompilerState();
  ResetWholePowers();
  ResetPrinterState();
  ResetCommandLoopState();
  startupVideoMode = 3;
}

void RunKurvo() {
  platform::StartConsole();
  startupVideoMode = platform::ConsoleStartupMode();
  scale = 10;
  functionText.Clear();
  textPosition = 1;
  platform::ClearScreen();
  RunSelfCheck();
  ShowTitleScreen();

  do {
    CommandPass();
  } while (!QuitRequested());

  ShowClosingScreen();
  platform::ClearScreen();
  platform::SetTextMode(startupVideoMode);
}

}  // namespace kurvo
