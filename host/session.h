// What every frontend shares during one run of the virtual PC: the printer
// sink with its byte count, the screenshot and state dump outputs, and the
// notes to the person about files saved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "host/pictures/image_shape.h"
#include "host/pictures/screen_recording.h"
#include "host/printer/printer_sink.h"
#include "host/state/state_dump.h"

namespace platform {
class Machine;
}

namespace host {

class Session {
 public:
  Session(std::unique_ptr<PrinterSink> printer, ProgramReport reportProgram, std::ostream& err);
  // Another printer from now on (one that tells through the session).
  void SetPrinter(std::unique_ptr<PrinterSink> printer) { printer_ = std::move(printer); }

  // The bytes of device PRN; counted when the sink took them.
  bool PrinterWrite(const uint8_t* data, std::size_t size);
  // Where the program waits or looks for a key: the printer's bytes go out.
  void FlushPrinter();
  int64_t printerBytes() const { return printerBytes_; }

  // The shape of every picture of the screen the run writes.
  void SetImageShape(const ImageShape& shape) { imageShape_ = shape; }
  const ImageShape& imageShape() const { return imageShape_; }

  // --record: from now on the frontends' Capture calls make frames.
  void StartRecording() { recording_ = std::make_unique<ScreenRecording>(imageShape_); }
  bool recording() const { return recording_ != nullptr; }
  // The screen at `milliseconds` into the run, by the frontend's clock.
  void Capture(const platform::Machine& machine, int64_t milliseconds) {
    if (recording_) recording_->Capture(machine, milliseconds);
  }
  // The end of the run: the recording written to path, its last frame up
  // until endMilliseconds and at least lastMilliseconds.
  void WriteRecording(const platform::Machine& machine, const std::string& path,
                      int64_t endMilliseconds, int lastMilliseconds);

  // Each output reports its own failure on the error stream and marks the
  // session failed; the run goes on.
  void WriteScreenshot(const platform::Machine& machine, const std::string& path);
  void WriteDump(platform::Machine& machine, const std::string& path, DumpEnd end, int exitCode);
  // The end of the run: finishes the printer output.
  void Finish();

  // Something the run was to do could not be done (the window's display
  // was lost): the run ends with status 1, as when an output failed.
  void MarkFailed() { outputFailed_ = true; }
  bool outputFailed() const { return outputFailed_; }
  std::ostream& err() { return err_; }

  // Tells the person about a file the run saved of its own accord (F12's
  // screenshot, a printout), or could not save: "kurvo: NOTE" on the error
  // stream, and at once on the screen through ShowNotesWith's function.
  void Tell(const std::string& note);
  // While an interactive frontend runs, the notes it shows; null for none.
  void ShowNotesWith(std::function<void(const std::string& note)> show) {
    showNote_ = std::move(show);
  }

 private:
  std::unique_ptr<PrinterSink> printer_;
  ProgramReport reportProgram_;
  std::ostream& err_;
  ImageShape imageShape_;
  std::unique_ptr<ScreenRecording> recording_;
  int64_t printerBytes_ = 0;
  bool outputFailed_ = false;
  std::function<void(const std::string& note)> showNote_;
};

}  // namespace host
