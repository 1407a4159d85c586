// Where the virtual PC's printer device sends its bytes (--printer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace host {

struct PngImage;

class PrinterSink {
 public:
  virtual ~PrinterSink() = default;
  // False when the bytes could not be delivered: the printer device then
  // sees a write fault.
  virtual bool Write(const uint8_t* data, std::size_t size) = 0;
  // Where the program waits or looks for a key (between the bands of a
  // printout): a sink that gathers bytes hands them on. False as Write.
  virtual bool Flush() { return true; }
  // The end of the run. False when something could not be written; the
  // reason has gone to the error stream.
  virtual bool Finish() { return true; }
};

// No --printer: the printer takes every byte and nothing comes of it.
std::unique_ptr<PrinterSink> MakeDiscardingPrinter();

// --printer PATH: "-" is standard output, a name ending in ".png" renders
// the pages (PATH, then PATH-2.png, PATH-3.png, ...), anything else is a
// file the raw bytes are appended to; they go out at each Flush, and when a
// few kilobytes have gathered. Returns nullptr with the reason in
// *error when the file cannot be opened. Messages during the run go to err.
std::unique_ptr<PrinterSink> OpenPrinterSink(const std::string& path, std::ostream& err,
                                             std::string* error);

// Stores one rendered page, tells err where it went or why it could not, and
// returns false when it could not.
using PrinterPageSaver = std::function<bool(const PngImage& page, std::ostream& err)>;

// Renders the bytes as a 9-pin printer would print them and hands each
// finished page to savePage; bytes it does not understand are reported to err.
std::unique_ptr<PrinterSink> MakeRenderingPrinter(PrinterPageSaver savePage, std::ostream& err);

// The name of page n (from 1) of a rendered printout: "out.png", "out-2.png".
std::string PrinterPagePath(const std::string& path, int page);

}  // namespace host
