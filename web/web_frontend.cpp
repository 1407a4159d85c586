#include "web/web_frontend.h"

#include <string>

#include "host/pictures/screenshot.h"
#include "platform/exit.h"
#include "platform/machine.h"
#include "platform/scanout.h"
#include "web/page_bridge.h"
#include "web/page_files.h"

namespace web {

void WebFrontend::Finish(platform::Machine& machine, const platform::MachineStop& stop) {
  (void)stop;
  Show(machine);
}

void WebFrontend::Show(platform::Machine& machine) {
  const platform::IndexedPicture picture = platform::ScanOutIndexed(machine);
  if (picture.width <= 0 || picture.height <= 0) return;
  rgba_.resize(static_cast<std::size_t>(picture.width) * picture.height * 4);
  uint8_t* out = rgba_.data();
  for (const uint8_t dot : picture.dots) {
    const uint8_t* rgb = picture.palette[dot];
    out[0] = rgb[0];
    out[1] = rgb[1];
    out[2] = rgb[2];
    out[3] = 255;
    out += 4;
  }
  ShowOnPage(rgba_.data(), picture.width, picture.height);
}

void WebFrontend::SaveScreenshot(platform::Machine& machine) {
  SaveForDownload(
      "kurvo-screen",
      [&](const std::string& path, std::string* error) {
        return host::WriteScreenshot(machine, path, session_.imageShape(), error);
      },
      "screenshot saved to", "cannot save the screenshot", session_.err());
}

void WebFrontend::PumpEvents(platform::Machine& machine, int timeoutMilliseconds) {
  WaitForPageInput(timeoutMilliseconds);
  bool tookKey = false;
  for (int input = PeekPageInput(); input != kNoInput; input = PeekPageInput()) {
    const bool isKey = input != kScreenshotInput && input != kStopInput;
    // A screenshot asked for after keys waits for the program to take
    // them: after Alt-P it shows the plot. Keys typed ahead all go to the
    // queue at once, so the program takes them without showing the
    // screens in between, as it does with a key script.
    if (!isKey && tookKey) return;
    TakePageInput();
    if (isKey) {
      QueueKey(static_cast<uint16_t>(input));
      tookKey = true;
    } else if (input == kStopInput) {
      platform::StopMachine(platform::StopReason::kHostClosed, 0);
    } else {
      SaveScreenshot(machine);
    }
  }
}

}  // namespace web
