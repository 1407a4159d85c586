// Runs the built kurvo executable as a child process, with no shell between.
#pragma once

#include <string>
#include <vector>

namespace kurvo_tests {

struct ProcessResult {
  int exitCode = -1;  // -1: did not start or was killed
  std::string out;
  std::string err;
};

// Runs kurvo with the arguments, in the directory workDir, with standard
// input read from stdinPath when one is given, else empty. Standard output
// goes to stdoutPath when one is given (out is then empty), else it is
// captured.
ProcessResult RunKurvoProcess(const std::vector<std::string>& args, const std::string& workDir,
                              const std::string& stdoutPath = "",
                              const std::string& stdinPath = "");

}  // namespace kurvo_tests
