// kurvo: the function plotter on its virtual PC.
#include <iostream>
#include <string>
#include <vector>

#include "host/interactive_start.h"
#include "host/kurvo_program_entry.h"
#include "host/run_host.h"
#include "host/window_icon.h"

int main(int argc, char** argv) {
  host::ProgramEntry program = host::KurvoProgramEntry();
  program.windowIcon = host::KurvoWindowIcon();
  program.interactive = host::NativeInteractiveStart();
  std::vector<std::string> args(argv + 1, argv + argc);
  int code = host::RunHost(args, program, std::cout, std::cerr);
  std::cout.flush();
  return code;
}
