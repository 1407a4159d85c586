// A private folder for the files that a fuzz target's runs make: created
// under $TMPDIR (or /tmp) at the first call, made the current folder, and
// removed with everything in it when the process ends (so libFuzzer must
// be given absolute paths). Targets that let
// input name files allow only plain names, so nothing lands elsewhere.
#pragma once

#include <string>
#include <string_view>

namespace fuzz {

// Makes the private folder the current folder; returns its path.
const std::string& EnterPrivateFolder();

// Removes everything in the private folder (between runs).
void EmptyPrivateFolder();

// A name that stays inside the current folder: not empty, not "." or "..",
// and without '/' or NUL.
bool IsPlainName(std::string_view name);

// The whole content of a file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string* content);

}  // namespace fuzz
