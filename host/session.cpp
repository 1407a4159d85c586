/*
 * Carries a run's outputs to their destinations and remembers whether one failed. Printer bytes go
 * to the sink, and their count later goes into the state dump. Printer failures only set
 * outputFailed_, while the screenshot, recording and dump also write their reason to err_. Nothing
 * here clears the flag, so one failure marks the whole run.
 */
#include "host/session.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/cli/printable_text.h"
#include "host/files/output_file.h"
#include "host/pictures/screenshot.h"

namespace host {
namespace {

bool WriteWholeFile(const std::string& path, const std::string& text, std::string* error) {
  OutputFile file;
  if (!file.Open(path, error)) return false;
  // A short write leaves before Commit, which is reached only once fwrite took the whole text.
  if (std::fwrite(text.data(), 1, text.size(), file.stream()) != text.size()) {
    *error = std::strerror(errno);
    return false;
  }
  return file.Commit(error);
}

// How a message names where an output went.
std::string Destination(const std::string& path) {
  return path == "-" ? "to standard output" : PrintableExcerpt(path);
}

}  // namespace

// err is kept by reference, so the stream must outlive the session.
Session::Session(std::unique_ptr<PrinterSink> printer, ProgramReport reportProgram,
                 std::ostream& err)
    : printer_(std::move(printer)), reportProgram_(std::move(reportProgram)), err_(err) {}

bool Session::PrinterWrite(const uint8_t* data, std::size_t size) {
  if (!printer_->Write(data, size)) {
    outputFailed_ = true;
    return false;
  }
  // The count belongs to the session, not the sink, so it runs on when SetPrinter changes the
  // sink.
  printerBytes_ += static_cast<int64_t>(size);
  return true;
}

void Session::FlushPrinter() {
  if (!printer_->Flush()) outputFailed_ = true;
}

void Session::WriteScreenshot(const platform::Machine& machine, const std::string& path) {
  std::string error;
  // The host:: is needed: inside the class the bare name finds this member, not the free function.
  if (!host::WriteScreenshot(machine, path, imageShape_, &error)) {
    err_ << "kurvo: cannot write the screenshot " << Destination(path) << ": " << error << "\n";
    outputFailed_ = true;
  }
}

void Session::WriteRecording(const platform::Machine& machine, const std::string& path,
                             int64_t endMilliseconds, int lastMilliseconds) {
  if (!recording_) return;
  // Captures the closing screen first, so that Write has the run's final state.
  recording_->Capture(machine, endMilliseconds);
  std::string error;
  if (!recording_->Write(path, endMilliseconds, lastMilliseconds, &error)) {
    err_ << "kurvo: cannot write the recording " << Destination(path) << ": " << error << "\n";
    outputFailed_ = true;
  }
}

void Session::WriteDump(platform::Machine& machine, const std::string& path, DumpEnd end,
                        int exitCode) {
  DumpFacts facts;
  facts.end = end;
  facts.exitCode = exitCode;
  // Takes the count as it stands now; bytes printed after the dump are not in it.
  facts.printerBytes = printerBytes_;
  std::string error;
  if (!WriteWholeFile(path, MakeStateDump(machine, facts, reportProgram_), &error)) {
    err_ << "kurvo: cannot write the state dump " << Destination(path) << ": " << error << "\n";
    outputFailed_ = true;
  }
}

void Session::Tell(const std::string& note) {
  // Names in it (a folder's) could hold bytes that steer a terminal.
  const std::string shown = PrintableText(note);
  err_ << "kurvo: " << shown << "\n";
  err_.flush();
  // An empty std::function throws when called, hence the test.
  if (showNote_) showNote_(shown);
}

void Session::Finish() {
  if (!printer_->Finish()) outputFailed_ = true;
}

}  // namespace host
