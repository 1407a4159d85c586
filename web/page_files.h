// The files the page makes for the person (screenshots, printed pages): each
// is written to the program's memory file system as PREFIX-N.png, with the
// first N not taken in this page, and offered as a download of that name.
#pragma once

#include <functional>
#include <ostream>
#include <string>

namespace web {

using FileWriter = std::function<bool(const std::string& path, std::string* error)>;

// Tells err "kurvo: DONE NAME" or "kurvo: FAILED: REASON"; false when the
// file could not be made.
bool SaveForDownload(const std::string& prefix, const FileWriter& write, const char* done,
                     const char* failed, std::ostream& err);

}  // namespace web
