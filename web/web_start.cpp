// The page's versions of the host's interactive start and interactive
// printer: run_host.cpp calls them for a run without a key script, where the
// native build opens a window or the terminal and saves printouts in the
// current folder.
#include <memory>

#include "host/interactive_printer.h"
#include "host/interactive_start.h"
#include "host/png_file.h"
#include "web/page_files.h"
#include "web/web_frontend.h"

namespace host {

std::unique_ptr<Frontend> StartInteractiveFrontend(Session& session, const Options& options,
                                                   const WindowIcon& icon, std::string* error) {
  (void)icon;  // the page has its own
  if (options.screen == Options::Screen::kTerminal) {
    *error = "a web page has no terminal";
    return nullptr;
  }
  return std::make_unique<web::WebFrontend>(session);
}

// Each printout is rendered as with --printer FILE.png and offered as the
// download kurvo-print-N.png.
std::unique_ptr<PrinterSink> MakeInteractivePrinter(std::ostream& err) {
  return MakeRenderingPrinter(
      [](const PngImage& page, std::ostream& pageErr) {
        return web::SaveForDownload(
            "kurvo-print",
            [&](const std::string& path, std::string* error) {
              return WritePng(path, page, error);
            },
            "printed to", "cannot save the printout", pageErr);
      },
      err);
}

}  // namespace host
