#include "host/printer/interactive_printer.h"

#include <cstdio>
#include <string>

#include "host/files/held_signals.h"
#include "host/files/numbered_file.h"
#include "host/files/pictures_folder.h"
#include "host/pictures/png_file.h"

namespace host {
namespace {

// Each page takes the next free kurvo-print-N.png, so earlier printouts in the
// folder are never overwritten.
bool SaveNumberedPage(const PngImage& page, Session& session) {
  // A signal that comes meanwhile leaves no empty file of the name taken.
  HeldSignals held;
  std::string error;
  const std::string folder = NumberedFileFolder(ReadUserFolders());
  std::string name = ReserveNumberedFile(folder + "kurvo-print", "png", &error);
  if (!name.empty() && WritePng(name, page, &error)) {
    session.Tell("printed to " + FullPath(name));
    return true;
  }
  if (!name.empty()) std::remove(name.c_str());
  session.Tell("cannot save the printout: " + error);
  return false;
}

}  // namespace

std::unique_ptr<PrinterSink> MakeInteractivePrinter(Session& session) {
  return MakeRenderingPrinter(
      [&session](const PngImage& page, std::ostream&) { return SaveNumberedPage(page, session); },
      session.err());
}

}  // namespace host
