// The page frontend: the adapter's picture on the page's canvas, the
// person's keys as the BIOS gives them, a screenshot on request. The host's
// interactive frontend does the rest (the key queue, the real clock,
// redrawing only on change); here its waits sleep in the browser's event
// loop, so a page that waits for a key takes no CPU.
#pragma once

#include <cstdint>
#include <vector>

#include "host/interactive_frontend.h"

namespace web {

class WebFrontend : public host::InteractiveFrontend {
 public:
  using InteractiveFrontend::InteractiveFrontend;

  // The page keeps the last picture: the screen the program left.
  void Finish(platform::Machine& machine, const platform::MachineStop& stop) override;

 protected:
  void PumpEvents(platform::Machine& machine, int timeoutMilliseconds) override;
  void Show(platform::Machine& machine) override;

 private:
  void SaveScreenshot(platform::Machine& machine);

  std::vector<uint8_t> rgba_;
};

}  // namespace web
