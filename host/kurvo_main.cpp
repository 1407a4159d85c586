// kurvo: the function plotter on its virtual PC.
#include <iostream>
#include <string>
#include <vector>

#include "host/run_host.h"
#include "host/window_icon.h"
#include "shell/program_entry.h"

int main(int argc, char** argv) {
  host::ProgramEntry program;
  program.resetState = kurvo::ResetProgramState;
  program.run = kurvo::RunKurvo;
  program.reportState = kurvo::ReportProgramState;
  program.compile = kurvo::RunCompileCommand;
  program.eval = kurvo::RunEvalCommand;
  program.windowIcon = host::KurvoWindowIcon();
  std::vector<std::string> args(argv + 1, argv + argc);
  int code = host::RunHost(args, program, std::cout, std::cerr);
  std::cout.flush();
  return code;
}
