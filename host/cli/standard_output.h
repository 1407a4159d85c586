// What a run writes to standard output: the outputs named "-" on the
// command line and the key script's snap:- and dump:- tokens. Checked once
// the key script is read, before anything runs.
#pragma once

#include <string>

#include "host/cli/command_line.h"
#include "host/cli/key_script.h"

namespace host {

// At most one output may write to standard output: two would run into
// each other as one stream that no reader can take apart. False with a
// message naming the first two.
bool CheckOneStandardOutputWriter(const Options& options, const KeyScript& script,
                                  std::string* error);

// A PNG picture or recording is not written to a terminal (it would only
// scramble the screen), as gzip writes no compressed data to one. False
// with the message when standard output is a terminal and one would go
// there.
bool CheckNoPictureToTerminal(const Options& options, const KeyScript& script,
                              bool standardOutputIsTerminal, std::string* error);

}  // namespace host
