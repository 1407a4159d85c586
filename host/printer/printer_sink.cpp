/*
 * Provides the places a printer byte stream can go: nowhere, a descriptor that gets the raw bytes,
 * or a renderer that turns them into page pictures. OpenPrinterSink chooses between the last two
 * by the path. The raw sink gathers bytes and reports a failed write from the call that empties
 * its buffer, while the rendering sink takes all bytes and tells of failed pages only at Finish.
 * Both keep a reference to the error stream, which must outlive them.
 */
#include "host/printer/printer_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "host/cli/path_names.h"
#include "host/cli/printable_text.h"
#include "host/files/output_target.h"
#include "host/pictures/png_file.h"
#include "host/printer/printer_render.h"

namespace host {
namespace {

class DiscardingPrinter : public PrinterSink {
 public:
  bool Write(const uint8_t*, std::size_t) override { return true; }
};

// Raw bytes to a descriptor, as a device takes them: gathered while the
// program sends them (byte by byte, mostly) and written where it waits or
// looks for a key, between the bands of a printout.
class StreamPrinter : public PrinterSink {
 public:
  // Takes over fd and closes it in the destructor, so the caller must pass a descriptor it can
  // give up.
  StreamPrinter(int fd, std::string name, std::ostream& err)
      : fd_(fd), name_(std::move(name)), err_(err) {}
  ~StreamPrinter() override {
    Flush();
    ::close(fd_);
  }
  // True may mean only that the bytes were gathered; a failure to deliver them shows in a later
  // Write, Flush or Finish. After one failure each further Write is refused.
  bool Write(const uint8_t* data, std::size_t size) override {
    if (failed_) return false;
    gathered_.insert(gathered_.end(), data, data + size);
    return gathered_.size() < kGathered || Flush();
  }
  bool Flush() override {
    const uint8_t* data = gathered_.data();
    std::size_t size = gathered_.size();
    while (size > 0 && !failed_) {
      const ssize_t n = ::write(fd_, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // A write that returns 0 sets no errno, so one is supplied for Fail to put into words.
        if (n == 0) errno = EIO;
        Fail();
        break;
      }
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    // After a failure this drops the unsent bytes too; nothing is tried again.
    gathered_.clear();
    return !failed_;
  }
  bool Finish() override { return Flush(); }

 private:
  static constexpr std::size_t kGathered = 4096;

  void Fail() {
    // Read before anything is written to err_, as that output may change errno.
    const char* reason = std::strerror(errno);
    err_ << "kurvo: cannot write to the printer file " << name_ << ": " << reason << "\n";
    failed_ = true;
  }

  int fd_;
  std::string name_;  // as a message shows it
  std::ostream& err_;
  std::vector<uint8_t> gathered_;
  bool failed_ = false;
};

class RenderingPrinter : public PrinterSink {
 public:
  RenderingPrinter(PrinterPageSaver savePage, std::ostream& err)
      : savePage_(std::move(savePage)),
        err_(err),
        renderer_(
            [this](const PngImage& page) {
              // A page that cannot be saved does not stop the rendering; later pages are still
              // tried.
              if (!savePage_(page, err_)) failed_ = true;
            },
            [this](std::size_t offset, const std::string& problem) { Complain(offset, problem); }) {
  }

  bool Write(const uint8_t* data, std::size_t size) override {
    renderer_.Feed(data, size);
    return true;
  }
  bool Finish() override {
    // Comes before the count and the result are looked at, since it can still report a cut-off
    // command and save the last page.
    renderer_.Finish();
    if (problems_ > kProblemsShown) {
      err_ << "kurvo: printer: " << problems_ - kProblemsShown << " more bytes not understood\n";
    }
    return !failed_;
  }

 private:
  static constexpr int kProblemsShown = 20;

  void Complain(std::size_t offset, const std::string& problem) {
    // Counts on past the limit so that Finish can give the rest: 23 problems show 20 lines and
    // then "3 more".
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
  if (HasPngSuffix(path)) {
    // The lambda keeps its own copy of this counter and of the path, as it runs long after this
    // function has returned.
    int pages = 0;
    return MakeRenderingPrinter(
        [path, pages](const PngImage& page, std::ostream& out) mutable {
          std::string name = PrinterPagePath(path, ++pages);
          std::string writeError;
          if (WritePng(name, page, &writeError)) return true;
          out << "kurvo: cannot write " << PrintableExcerpt(name) << ": " << writeError << "\n";
          return false;
        },
        err);
  }
  // One of the process's descriptors ("-", /dev/stdout) is written through;
  // anything else is opened for appending.
  OutputTarget target;
  int findErrno = 0;
  int fd = -1;
  if (FindOutputTarget(path, &target, &findErrno) &&
      target.kind == OutputTarget::Kind::kDescriptor) {
    // A duplicate, so that closing the sink leaves the process's own descriptor open.
    fd = ::fcntl(target.descriptor, F_DUPFD_CLOEXEC, 0);
  } else {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOCTTY | O_CLOEXEC, 0666);
  }
  if (fd < 0) {
    *error = "cannot open the printer file " + PrintableExcerpt(path) + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<StreamPrinter>(
      fd, path == "-" ? "(standard output)" : PrintableExcerpt(path), err);
}

std::string PrinterPagePath(const std::string& path, int page) {
  if (page <= 1) return path;
  // The number goes before the suffix if there is one: page 3 of "plot" is "plot-3".
  std::size_t stem = HasPngSuffix(path) ? path.size() - 4 : path.size();
  return path.substr(0, stem) + "-" + std::to_string(page) + path.substr(stem);
}

}  // namespace host
