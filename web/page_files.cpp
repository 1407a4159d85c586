#include "web/page_files.h"

#include <cstdio>

#include "host/files/numbered_file.h"
#include "web/page_bridge.h"

namespace web {

bool SaveForDownload(const std::string& prefix, const FileWriter& write, const char* done,
                     const char* failed, std::ostream& err) {
  std::string error;
  const std::string name = host::ReserveNumberedFile(prefix, "png", &error);
  if (!name.empty() && write(name, &error) && OfferDownload(name, name, &error)) {
    err << "kurvo: " << done << " " << name << "\n";
    err.flush();
    return true;
  }
  // The name stays taken, so that a later file never reuses a name the
  // person may already have.
  err << "kurvo: " << failed << ": " << error << "\n";
  err.flush();
  return false;
}

}  // namespace web
