// tikrfix: the portfolio symbol changer of the kurvo suite.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "platform/exit.h"
#include "platform/machine.h"
#include "platform/standard_handles.h"
#include "tikrfix/arguments.h"
#include "tikrfix/terminal_console.h"
#include "tikrfix/tikrfix.h"

int main(int argc, char** argv) {
  // A portfolio file opened while a standard descriptor is closed would
  // take its number, and the counts would be written into it.
  platform::ReserveStandardHandles();
  const int answered = tikrfix::AnswerArguments(std::vector<std::string>(argv + 1, argv + argc),
                                                std::cout, std::cerr);
  if (answered >= 0) return answered;
  // A closed output pipe is a failed console write, reported as such,
  // rather than a silent death by signal.
  std::signal(SIGPIPE, SIG_IGN);
  // So is a write past the file size limit (ulimit -f): the signal would end
  // the program half-way through a record, before it could put the record
  // back.
  std::signal(SIGXFSZ, SIG_IGN);
  // The system tells a program waiting for the portfolio file by SIGIO
  // (see TypedFile::TakeLease); the scan asks for that itself.
  std::signal(SIGIO, SIG_IGN);
  // The files and their I/O status live in the machine; tikrfix needs no
  // display.
  platform::InstallMachine({});
  platform::MachineStop stop = platform::RunProgram(tikrfix::RunTikrfix);
  tikrfix::FinishConsole();
  return stop.exitCode;
}
