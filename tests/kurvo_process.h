// Runs the built kurvo executable as a child process, with no shell between.
#pragma once

#include <string>
#include <vector>

namespace kurvo_tests {

struct ProcessResult {
  int exitCode = -1;  // -1: did not start or was killed
  int signal = 0;     // the signal that ended it, or 0
  std::string out;
  std::string err;
};

// A run with the standard descriptors chosen: each is one of the test's
// own descriptors (handed over as it is, sharing its offset), kClosed, or
// kCaptured (standard input from /dev/null, the others into out and err).
struct KurvoLaunch {
  static constexpr int kCaptured = -2;
  static constexpr int kClosed = -1;
  std::vector<std::string> args;
  std::string workDir;
  int descriptors[3] = {kCaptured, kCaptured, kCaptured};
  std::string binary;            // empty: the built kurvo
  int uid = -1;                  // a user to run as (the test runs as root), or -1
  std::vector<std::string> env;  // NAME=VALUE, added to the test's own
};
ProcessResult LaunchKurvo(const KurvoLaunch& launch);

// Runs kurvo with the arguments, in the directory workDir, with standard
// input read from stdinPath when one is given, else empty. Standard output
// goes to stdoutPath when one is given (out is then empty), else it is
// captured.
ProcessResult RunKurvoProcess(const std::vector<std::string>& args, const std::string& workDir,
                              const std::string& stdoutPath = "",
                              const std::string& stdinPath = "");

}  // namespace kurvo_tests
