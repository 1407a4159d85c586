// Ending the program.
//
// Every way out of the program (its own exit, a run-time error report, a key
// script that ran out) unwinds to whoever started it through one mechanism:
// StopMachine throws a MachineStop, which only RunProgram catches. Program
// code never throws or catches; it calls ExitProgram or gets a run-time
// error report from a platform service.
#pragma once

#include <functional>
#include <string>

namespace platform {

enum class StopReason {
  kExit,           // the program ended itself (exit code as given)
  kRunTimeError,   // a run-time error report (exit code = error number)
  kKeysExhausted,  // the host had no key left for a key wait
  kHostClosed,     // an interactive host was closed by its user
};

struct MachineStop {
  StopReason reason = StopReason::kExit;
  int exitCode = 0;
};

// Run-time error numbers that the platform reports.
namespace run_time_error {
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kDiskReadError = 100;
constexpr int kDiskWriteError = 101;
constexpr int kFileNotAssigned = 102;
constexpr int kFileNotOpen = 103;
constexpr int kFileNotOpenForInput = 104;
constexpr int kFileNotOpenForOutput = 105;
constexpr int kDeviceWriteFault = 160;
constexpr int kDivisionByZero = 200;
constexpr int kHeapOverflow = 203;
constexpr int kInvalidPointerOperation = 204;
constexpr int kFloatingPointOverflow = 205;
constexpr int kInvalidFloatingPointOperation = 207;
}  // namespace run_time_error

// The name of a run-time error ("Heap overflow error", ...).
std::string RunTimeErrorName(int code);

// Ends the program with an exit code.
[[noreturn]] void ExitProgram(int code);
// Writes "Runtime error N: NAME." to standard error and ends the program
// with exit code N.
[[noreturn]] void ReportRunTimeError(int code);
// The unwinding primitive behind both; hosts use it for their own stops.
[[noreturn]] void StopMachine(StopReason reason, int exitCode);

// Runs body until it returns (reported as kExit with code 0) or stops.
MachineStop RunProgram(const std::function<void()>& body);

}  // namespace platform
