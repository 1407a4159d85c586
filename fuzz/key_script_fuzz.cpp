// Any bytes as a --keys script. A script that parses must come back the
// same from its own steps written out again as tokens (key:HHHH, @N, and
// snap: and dump: with the file quoted); a bad one names a token that
// exists.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/cli/key_script.h"

namespace {

// The script is a view with no closing NUL, so its size bounds the print; a NUL inside the script
// still cuts the message short there.
[[noreturn]] void Fail(std::string_view script, const std::string& what) {
  std::fprintf(stderr, "script '%.*s': %s\n", static_cast<int>(script.size()), script.data(),
               what.c_str());
  std::abort();
}

// Puts a backslash before each quote and backslash, so that neither ends the name early when read
// back: a"b becomes "a\"b".
std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// The steps as a script of their own.
std::string Rewritten(const host::KeyScript& script) {
  std::string text;
  // The separators differ on purpose of coverage: a space, a newline or a tab ends a token, and
  // the parser must take each one.
  for (const host::ScriptStep& step : script.steps) {
    char token[32];
    switch (step.kind) {
      case host::ScriptStep::Kind::kKey:
        // A negative testsBefore means that the step had no @N; 0 is a real count and is written
        // as @0.
        if (step.testsBefore >= 0) text += "@" + std::to_string(step.testsBefore) + " ";
        std::snprintf(token, sizeof token, "key:%04X ", step.keyWord);
        text += token;
        break;
      case host::ScriptStep::Kind::kSnapshot:
        text += "snap:" + Quoted(step.path) + "\n";
        break;
      case host::ScriptStep::Kind::kDump:
        text += "dump:" + Quoted(step.path) + "\t";
        break;
      case host::ScriptStep::Kind::kWait:
        text += "WAIT:" + std::to_string(step.milliseconds) + " ";
        break;
    }
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  host::KeyScript script;
  host::ScriptError error;
  if (!host::ParseKeyScript(text, &script, &error)) {
    // Tokens count from 1, so a smaller number would point at nothing.
    if (error.token < 1 || error.text.empty() || error.reason.empty()) {
      Fail(text, "error without a token: " + host::DescribeScriptError(error));
    }
    return 0;
  }
  int lastToken = 0;
  for (const host::ScriptStep& step : script.steps) {
    // Equal numbers pass, since one token may give several steps: 1, 1, 3 is in order, 2, 1 is
    // not.
    if (step.token < lastToken || step.token < 1) Fail(text, "steps out of token order");
    lastToken = step.token;
    const bool output = step.kind == host::ScriptStep::Kind::kSnapshot ||
                        step.kind == host::ScriptStep::Kind::kDump;
    if (output && step.path.empty()) Fail(text, "no file");
  }
  const std::string again = Rewritten(script);
  host::KeyScript reparsed;
  if (!host::ParseKeyScript(again, &reparsed, &error)) {
    Fail(text, "its steps written out do not parse: " + host::DescribeScriptError(error));
  }
  // Must come before the loop, which indexes both lists by the length of the first.
  if (reparsed.steps.size() != script.steps.size()) Fail(text, "a different number of steps");
  for (std::size_t i = 0; i < script.steps.size(); ++i) {
    const host::ScriptStep& a = script.steps[i];
    const host::ScriptStep& b = reparsed.steps[i];
    // The token numbers are left out: the rewritten script has its own division into tokens, so
    // they may differ for equal steps.
    if (a.kind != b.kind || a.keyWord != b.keyWord || a.testsBefore != b.testsBefore ||
        a.path != b.path || a.milliseconds != b.milliseconds) {
      Fail(text, "step " + std::to_string(i + 1) + " differs when written out: " + again);
    }
  }
  return 0;
}
