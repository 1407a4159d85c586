// A frontend gives the virtual PC its keys, its sense of time and its
// printer, and shows the screen: the headless key script, the window or the
// terminal. Every frontend routes the printer through the session.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/session.h"
#include "platform/exit.h"
#include "platform/host_interface.h"

namespace host {

class Frontend : public platform::MachineHost {
 public:
  explicit Frontend(Session& session) : session_(session) {}

  bool PrinterWrite(platform::Machine& machine, const uint8_t* data, std::size_t size) override {
    (void)machine;
    return session_.PrinterWrite(data, size);
  }
  // The run's clock, in milliseconds from its start: what a recording of it
  // goes by.
  virtual int64_t RunMilliseconds() const { return 0; }
  // After the machine stopped, before the end-of-run outputs are written.
  virtual void Finish(platform::Machine& machine, const platform::MachineStop& stop) {
    (void)machine;
    (void)stop;
  }
  // Shows the person a note of the session's (Session::Tell) at once, where
  // the frontend has room for it, for a few seconds.
  virtual void ShowNote(const std::string& note) { (void)note; }

 protected:
  Session& session_;
};

}  // namespace host
