/*
 * Turns a stop into a thrown MachineStop and, in RunProgram, back into a plain return value. Both
 * ExitProgram and ReportRunTimeError end in StopMachine, so neither returns, and destructors of
 * the frames in between run on the way out.
 */
#include "platform/exit.h"

#include <cstdio>

namespace platform {

std::string RunTimeErrorName(int code) {
  namespace e = run_time_error;
  switch (code) {
    case e::kFileNotFound:
      return "File not found";
    case e::kPathNotFound:
      return "Path not found";
    case e::kAccessDenied:
      return "File access denied";
    case e::kDiskReadError:
      return "Disk read error";
    case e::kDiskWriteError:
      return "Disk write error";
    case e::kFileNotAssigned:
      return "File not assigned";
    case e::kFileNotOpen:
      return "File not open";
    case e::kFileNotOpenForInput:
      return "File not open for input";
    case e::kFileNotOpenForOutput:
      return "File not open for output";
    case e::kDeviceWriteFault:
      return "Device write fault";
    case e::kDivisionByZero:
      return "Division by zero";
    case e::kHeapOverflow:
      return "Heap overflow error";
    case e::kInvalidPointerOperation:
      return "Invalid pointer operation";
    case e::kFloatingPointOverflow:
      return "Floating point overflow";
    case e::kInvalidFloatingPointOperation:
      return "Invalid floating point operation";
    // A number without a name still gets a usable report: code 1 prints "Runtime error 1: Run-time
    // error."
    default:
      return "Run-time error";
  }
}

void StopMachine(StopReason reason, int exitCode) { throw MachineStop{reason, exitCode}; }

void ExitProgram(int code) { StopMachine(StopReason::kExit, code); }

void ReportRunTimeError(int code) {
  // The message must be written first, because StopMachine throws and nothing after it runs.
  std::fprintf(stderr, "Runtime error %d: %s.\n", code, RunTimeErrorName(code).c_str());
  StopMachine(StopReason::kRunTimeError, code);
}

MachineStop RunProgram(const std::function<void()>& body) {
  try {
    // Only a MachineStop is caught here; another exception type passes on to RunProgram's caller.
    body();
  } catch (const MachineStop& stop) {
    return stop;
  }
  return MachineStop{StopReason::kExit, 0};
}

}  // namespace platform
