// Names for the files an interactive run writes in the current folder
// (screenshots, printed pages): the first free PREFIX-N.png, so that
// nothing written before is overwritten.
#pragma once

#include <string>

namespace host {

// Creates the file PREFIX-N.SUFFIX empty for the smallest N from 1 that is
// not taken, and returns its name. On failure returns an empty name with
// the reason in *error.
std::string ReserveNumberedFile(const std::string& prefix, const std::string& suffix,
                                std::string* error);

// The name as a full path, for telling the user where a file went.
std::string FullPath(const std::string& name);

}  // namespace host
