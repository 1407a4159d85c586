/*
 * Draws the printer's byte stream as pages and saves them as numbered PNG files, reporting on the
 * error stream. Write feeds the renderer, which calls back with pages to save and with bytes it
 * can't make sense of; a failed save shows only in the result of Finish.
 */
#include "host/interactive_printer.h"

#include <cstdio>
#include <string>

#include "host/numbered_file.h"
#include "host/png_file.h"
#include "host/printer_render.h"

namespace host {
namespace {

class InteractivePrinter : public PrinterSink {
 public:
  // Both callbacks hold `this`, so the object must stay at the address it was built at.
  explicit InteractivePrinter(std::ostream& err)
      : err_(err),
        renderer_(
            [this](const PngImage& page) { SavePage(page); },
            [this](std::size_t offset, const std::string& problem) { Complain(offset, problem); }) {
  }

  bool Write(const uint8_t* data, std::size_t size) override {
    renderer_.Feed(data, size);
    return true;
  }
  bool Finish() override {
    // Comes before the counters are read, so that whatever the renderer still reports here is
    // included. With 23 problems, 20 were printed and the line below says 3 more.
    renderer_.Finish();
    if (problems_ > kProblemsShown) {
      err_ << "kurvo: printer: " << problems_ - kProblemsShown << " more bytes not understood\n";
    }
    return !failed_;
  }

 private:
  static constexpr int kProblemsShown = 20;

  void SavePage(const PngImage& page) {
    std::string error;
    std::string name = ReserveNumberedFile("kurvo-print", "png", &error);
    if (!name.empty() && WritePng(name, page, &error)) {
      err_ << "kurvo: printed to " << FullPath(name) << "\n";
      err_.flush();
      return;
    }
    // A reserved name whose page could not be written must not leave a partial file behind.
    if (!name.empty()) std::remove(name.c_str());
    err_ << "kurvo: cannot save the printout: " << error << "\n";
    failed_ = true;
  }
  void Complain(std::size_t offset, const std::string& problem) {
    if (++problems_ <= kProblemsShown) {
      err_ << "kurvo: printer byte " << offset << ": " << problem << "\n";
    }
  }

  std::ostream& err_;
  PrinterRenderer renderer_;
  int problems_ = 0;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<PrinterSink> MakeInteractivePrinter(std::ostream& err) {
  return std::make_unique<InteractivePrinter>(err);
}

}  // namespace host
