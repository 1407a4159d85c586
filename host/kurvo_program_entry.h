// kurvo's program bound to the host: the one place that fills a ProgramEntry
// with the program's entry points, for every executable that runs kurvo on
// the host (kurvo itself, the page, the fuzz targets, the benchmarks and the
// icon maker). The host library itself never includes this header, so it
// stays free of the program.
#pragma once

#include "host/run_host.h"
#include "shell/program_entry.h"

namespace host {

// The program's entry points, with no window icon.
inline ProgramEntry KurvoProgramEntry() {
  ProgramEntry program;
  program.resetState = kurvo::ResetProgramState;
  program.run = kurvo::RunKurvo;
  program.reportState = kurvo::ReportProgramState;
  program.compile = kurvo::RunCompileCommand;
  program.eval = kurvo::RunEvalCommand;
  program.checkFormula = kurvo::CheckFormula;
  return program;
}

}  // namespace host
