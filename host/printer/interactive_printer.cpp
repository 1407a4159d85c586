#include "host/printer/interactive_printer.h"

#include <cstdio>
#include <string>

#include "host/files/held_signals.h"
#include "host/files/numbered_file.h"
#include "host/pictures/png_file.h"

namespace host {
namespace {

// Each page takes the next free kurvo-print-N.png, so earlier printouts in the
// folder are never overwritten.
bool SaveNumberedPage(const PngImage& page, std::ostream& err) {
  // A signal that comes meanwhile leaves no empty file of the name taken.
  HeldSignals held;
  std::string error;
  std::string name = ReserveNumberedFile("kurvo-print", "png", &error);
  if (!name.empty() && WritePng(name, page, &error)) {
    err << "kurvo: printed to " << FullPath(name) << "\n";
    err.flush();
    return true;
  }
  if (!name.empty()) std::remove(name.c_str());
  err << "kurvo: cannot save the printout: " << error << "\n";
  return false;
}

}  // namespace

std::unique_ptr<PrinterSink> MakeInteractivePrinter(std::ostream& err) {
  return MakeRenderingPrinter(SaveNumberedPage, err);
}

}  // namespace host
