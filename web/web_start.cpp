// What the host's runs get in the page: the page frontend, every key script
// typed ahead for the person, and each printout rendered as with --printer
// FILE.png and offered as the download kurvo-print-N.png.
#include "web/web_start.h"

#include <memory>

#include "host/pictures/png_file.h"
#include "web/page_files.h"
#include "web/web_frontend.h"

namespace web {
namespace {

std::unique_ptr<host::InteractiveFrontend> StartPageFrontend(host::Session& session,
                                                             const host::Options& options,
                                                             const host::WindowIcon& icon,
                                                             std::string* error) {
  (void)icon;  // the page has its own
  if (options.screen == host::Options::Screen::kTerminal) {
    *error = "a web page has no terminal";
    return nullptr;
  }
  return std::make_unique<WebFrontend>(session);
}

std::unique_ptr<host::PrinterSink> MakeDownloadingPrinter(host::Session& session) {
  return host::MakeRenderingPrinter(
      [](const host::PngImage& page, std::ostream& pageErr) {
        return SaveForDownload(
            "kurvo-print",
            [&](const std::string& path, std::string* error) {
              return host::WritePng(path, page, error);
            },
            "printed to", "cannot save the printout", pageErr);
      },
      session.err());
}

}  // namespace

host::InteractiveStart PageInteractiveStart() {
  // The page's links carry key scripts (?keys=, ?plot=): typed ahead, they
  // leave the person at the screen they lead to.
  return {StartPageFrontend, MakeDownloadingPrinter, host::ScriptedRuns::kTypedAhead};
}

}  // namespace web
