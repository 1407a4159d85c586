#include "host/printer/printer_sink.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "host/cli/path_names.h"
#include "host/cli/printable_text.h"
#include "host/pictures/png_file.h"
#include "host/printer/printer_render.h"

namespace host {
namespace {

class DiscardingPrinter : public PrinterSink {
 public:
  bool Write(const uint8_t*, std::size_t) override { return true; }
};

// Raw bytes to a stream, flushed at once as a device would take them.
class StreamPrinter : public PrinterSink {
 public:
  StreamPrinter(std::FILE* file, std::string name, bool owned, std::ostream& err)
      : file_(file), name_(std::move(name)), owned_(owned), err_(err) {}
  ~StreamPrinter() override {
    if (owned_) std::fclose(file_);
  }
  bool Write(const uint8_t* data, std::size_t size) override {
    if (std::fwrite(data, 1, size, file_) == size && std::fflush(file_) == 0) return true;
    if (!failed_) {
      const char* reason = std::strerror(errno);
      err_ << "kurvo: cannot write to the printer file " << PrintableText(name_) << ": " << reason
           << "\n";
    }
    failed_ = true;
    std::clearerr(file_);
    return false;
  }
  bool Finish() override { return !failed_; }

 private:
  std::FILE* file_;
  std::string name_;
  bool owned_;
  std::ostream& err_;
  bool failed_ = false;
};

class RenderingPrinter : public PrinterSink {
 public:
  RenderingPrinter(PrinterPageSaver savePage, std::ostream& err)
      : savePage_(std::move(savePage)),
        err_(err),
        renderer_(
            [this](const PngImage& page) {
              if (!savePage_(page, err_)) failed_ = true;
            },
            [this](std::size_t offset, const std::string& problem) { Complain(offset, problem); }) {
  }

  bool Write(const uint8_t* data, std::size_t size) override {
    renderer_.Feed(data, size);
    return true;
  }
  bool Finish() override {
    renderer_.Finish();
    if (problems_ > kProblemsShown) {
      err_ << "kurvo: printer: " << problems_ - kProblemsShown << " more bytes not understood\n";
    }
    return !failed_;
  }

 private:
  static constexpr int kProblemsShown = 20;

  void Complain(std::size_t offset, const std::string& problem) {
    if (++problems_ <= kProblemsShown) {
      err_ << "kurvo: printer byte " << offset << ": " << problem << "\n";
    }
  }

  PrinterPageSaver savePage_;
  std::ostream& err_;
  PrinterRenderer renderer_;
  int problems_ = 0;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<PrinterSink> MakeDiscardingPrinter() {
  return std::make_unique<DiscardingPrinter>();
}

std::unique_ptr<PrinterSink> MakeRenderingPrinter(PrinterPageSaver savePage, std::ostream& err) {
  return std::make_unique<RenderingPrinter>(std::move(savePage), err);
}

std::unique_ptr<PrinterSink> OpenPrinterSink(const std::string& path, std::ostream& err,
                                             std::string* error) {
  if (path == "-") return std::make_unique<StreamPrinter>(stdout, "(standard output)", false, err);
  if (HasPngSuffix(path)) {
    int pages = 0;
    return MakeRenderingPrinter(
        [path, pages](const PngImage& page, std::ostream& out) mutable {
          std::string name = PrinterPagePath(path, ++pages);
          std::string writeError;
          if (WritePng(name, page, &writeError)) return true;
          out << "kurvo: cannot write " << PrintableText(name) << ": " << writeError << "\n";
          return false;
        },
        err);
  }
  std::FILE* file = std::fopen(path.c_str(), "ab");
  if (file == nullptr) {
    *error = "cannot open the printer file " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<StreamPrinter>(file, path, true, err);
}

std::string PrinterPagePath(const std::string& path, int page) {
  if (page <= 1) return path;
  std::size_t stem = HasPngSuffix(path) ? path.size() - 4 : path.size();
  return path.substr(0, stem) + "-" + std::to_string(page) + path.substr(stem);
}

}  // namespace host
