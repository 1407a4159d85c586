// tikrfix's command line. Without arguments it runs its dialogue; --help and
// --version answer and end; anything else is a usage error.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tikrfix {

// The exit code when the arguments (argv[1..]) are answered without the
// dialogue, the answer or the usage error written to out or err: 0 for
// --help and --version, 2 for a usage error, 1 when out could not be
// written. -1 when there are none and the dialogue runs.
int AnswerArguments(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tikrfix
