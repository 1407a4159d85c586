// Key scripts: the keys and snapshot requests of a headless run, parsed in
// full before the machine starts so that a bad token stops nothing midway.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The longest script kurvo takes: far more than any run needs, and few
// enough steps to hold in memory at once.
constexpr std::size_t kMostKeyScriptBytes = std::size_t{1} << 20;

struct ScriptStep {
  enum class Kind { kKey, kSnapshot, kDump, kWait };
  Kind kind = Kind::kKey;
  uint16_t keyWord = 0;  // kKey: the BIOS key word, scan code in the high byte
  // kKey: the key is also shown to the (testsBefore + 1)-th test for a
  // waiting key made after the previous key was taken; -1: only at a wait.
  int testsBefore = -1;
  std::string path;      // kSnapshot, kDump: the file to write
  int milliseconds = 0;  // kWait: how long the screen stays as it is
  int token = 0;         // the 1-based token the step came from
};

struct KeyScript {
  std::vector<ScriptStep> steps;
};

struct ScriptError {
  int token = 0;     // 1-based
  std::string text;  // the token as written
  std::string reason;
  int line = 0;    // where the token starts, from 1: its line
  int column = 0;  // and its byte in that line
};

// Parses a whole script. On failure returns false and fills *error.
bool ParseKeyScript(std::string_view text, KeyScript* script, ScriptError* error);

// "key script token 3 'F11' (line 1, column 13): function keys are F1 to F10".
// A long token is cut to its first few characters, and to its first line;
// what cannot be shown on a terminal is escaped.
std::string DescribeScriptError(const ScriptError& error);

}  // namespace host
