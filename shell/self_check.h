// The start-up check that the program file is the one the build produced.
#pragma once

namespace kurvo {

constexpr const char* kOwnExecutable = "/proc/self/exe";
// Exit code of a program whose file was changed since it was built.
constexpr int kChangedProgramExitCode = 3;

// Checks the checksum trailer of the program file at `path`. A file whose
// trailer does not match ends the program (a one-line message on standard
// error, exit code 3). A file that cannot be read, or that has no trailer
// (an unstamped build, a test binary), lets the program run.
void RunSelfCheck(const char* path = kOwnExecutable);

}  // namespace kurvo
