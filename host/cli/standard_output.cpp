/*
 * Finds which outputs of a run are named "-" and refuses combinations that standard output cannot
 * take. Both checks build the same list with StandardOutputWriters, so a new kind of output needs
 * adding only there.
 */
#include "host/cli/standard_output.h"

#include <vector>

namespace host {
namespace {

struct Writer {
  std::string name;  // as a message names it
  // Also true for a recording; the flag below only picks the word in the message.
  bool picture;      // a PNG picture or recording
  bool recording;
};

// Options come before script steps, and steps keep script order, so this order decides which two a
// message names. A script with two snap:- tokens yields two writers.
std::vector<Writer> StandardOutputWriters(const Options& options, const KeyScript& script) {
  std::vector<Writer> writers;
  if (options.screenshot == "-") writers.push_back({"--screenshot -", true, false});
  if (options.output == "-") writers.push_back({"--output -", true, false});
  if (options.record == "-") writers.push_back({"--record -", true, true});
  if (options.dump == "-") writers.push_back({"--dump -", false, false});
  if (options.printer == "-") writers.push_back({"--printer -", false, false});
  for (const ScriptStep& step : script.steps) {
    const bool snapshot = step.kind == ScriptStep::Kind::kSnapshot;
    if ((snapshot || step.kind == ScriptStep::Kind::kDump) && step.path == "-") {
      // Token 3 becomes: key script token 3 'snap:-'. The number tells apart tokens that read the
      // same.
      writers.push_back({"key script token " + std::to_string(step.token) + " '" +
                             (snapshot ? "snap:-" : "dump:-") + "'",
                         snapshot, false});
    }
  }
  return writers;
}

}  // namespace

bool CheckOneStandardOutputWriter(const Options& options, const KeyScript& script,
                                  std::string* error) {
  const std::vector<Writer> writers = StandardOutputWriters(options, script);
  if (writers.size() <= 1) return true;
  *error = writers[0].name + " and " + writers[1].name + " cannot both write to standard output";
  return false;
}

bool CheckNoPictureToTerminal(const Options& options, const KeyScript& script,
                              bool standardOutputIsTerminal, std::string* error) {
  if (!standardOutputIsTerminal) return true;
  // Stops at the first picture. A dump or printer output may go to the terminal.
  for (const Writer& writer : StandardOutputWriters(options, script)) {
    if (writer.picture) {
      *error = std::string("not writing a PNG ") + (writer.recording ? "recording" : "picture") +
               " to a terminal";
      return false;
    }
  }
  return true;
}

}  // namespace host
