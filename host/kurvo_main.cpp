// kurvo: the function plotter on its virtual PC.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "host/interactive_start.h"
#include "host/kurvo_program_entry.h"
#include "host/run_host.h"
#include "host/window_icon.h"
#include "platform/standard_handles.h"

int main(int argc, char** argv) {
  // Before any file is opened, so that none takes a standard descriptor's
  // number.
  platform::ReserveStandardHandles();
  // A write past the file size limit (ulimit -f) is a failed write, which
  // the output reports, rather than the end of the run half-way through
  // a file.
  std::signal(SIGXFSZ, SIG_IGN);
  host::ProgramEntry program = host::KurvoProgramEntry();
  program.windowIcon = host::KurvoWindowIcon();
  program.interactive = host::NativeInteractiveStart();
  std::vector<std::string> args(argv + 1, argv + argc);
  int code = host::RunHost(args, program, std::cout, std::cerr);
  std::cout.flush();
  return code;
}
