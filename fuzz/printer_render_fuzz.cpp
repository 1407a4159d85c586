// Any bytes sent to a --printer FILE.png sink, in pieces of varying size:
// ESC/P commands with any arguments, huge counts, commands cut short.
// Every page must be a whole picture of the paper's width; the time and
// memory taken are held to libFuzzer's limits.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "fuzz/fuzz_folder.h"
#include "host/pictures/png_file.h"
#include "host/printer/printer_render.h"
#include "host/printer/printer_sink.h"

namespace {

[[noreturn]] void Fail(const host::PngImage& page, const char* what) {
  std::fprintf(stderr, "page %dx%d of %zu pixels: %s\n", page.width, page.height,
               page.pixels.size(), what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::EnterPrivateFolder();
  int pages = 0;
  std::ostringstream err;
  std::unique_ptr<host::PrinterSink> printer = host::MakeRenderingPrinter(
      [&pages](const host::PngImage& page, std::ostream& out) {
        if (page.width != host::PrinterRenderer::kPaperWidth) Fail(page, "not the paper's width");
        if (page.height < host::PrinterRenderer::kDotsPerInch) Fail(page, "under an inch");
        if (page.channels != 1 ||
            page.pixels.size() != static_cast<std::size_t>(page.width) * page.height) {
          Fail(page, "pixels missing");
        }
        // The first page goes all the way to a file, as --printer FILE.png
        // writes it.
        if (++pages > 1) return true;
        std::string error;
        if (!host::WritePng(host::PrinterPagePath("print.png", pages), page, &error)) {
          out << error << "\n";
          return false;
        }
        return true;
      },
      err);
  static constexpr std::size_t kPieces[] = {1, 3, 64, 7, 4096, 2};
  std::size_t at = 0;
  for (int i = 0; at < size; ++i) {
    const std::size_t piece = std::min(kPieces[i % std::size(kPieces)], size - at);
    if (!printer->Write(data + at, piece)) std::abort();  // the renderer takes every byte
    at += piece;
  }
  printer->Finish();
  fuzz::EmptyPrivateFolder();
  return 0;
}
