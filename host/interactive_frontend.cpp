#include "host/interactive_frontend.h"

#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/scanout.h"

namespace host {
namespace {

// The BIOS buffer holds fifteen keys.
constexpr int kBufferKeys = 15;
// Key tests come in loops (the printer asks between bands); looking at the
// desktop or the terminal more often than this is only cost.
constexpr auto kTestInterval = std::chrono::milliseconds(10);

}  // namespace

void InteractiveFrontend::ShowIfChanged(platform::Machine& machine) {
  const uint64_t change = platform::PictureChangeCount(machine);
  if (!redraw_ && shownChange_ == change) return;
  Show(machine);
  shownChange_ = change;
  redraw_ = false;
  session_.Capture(machine, RunMilliseconds());
}

int64_t InteractiveFrontend::RunMilliseconds() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               started_)
      .count();
}

void InteractiveFrontend::FeedKeys(platform::Machine& machine) {
  platform::Keyboard& keyboard = machine.keyboard();
  while (!queued_.empty() && keyboard.Count() < kBufferKeys) {
    keyboard.Push(queued_.front());
    queued_.pop_front();
  }
}

void InteractiveFrontend::WaitForKey(platform::Machine& machine) {
  session_.FlushPrinter();
  FeedKeys(machine);
  while (machine.keyboard().Empty()) {
    ShowIfChanged(machine);
    PumpEvents(machine, -1);
    FeedKeys(machine);
  }
}

void InteractiveFrontend::KeyTested(platform::Machine& machine) {
  session_.FlushPrinter();
  const auto now = std::chrono::steady_clock::now();
  if (queued_.empty() && now - lastTest_ < kTestInterval) return;
  lastTest_ = now;
  ShowIfChanged(machine);
  PumpEvents(machine, 0);
  FeedKeys(machine);
}

void InteractiveFrontend::Delay(platform::Machine& machine, int milliseconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
  session_.FlushPrinter();
  ShowIfChanged(machine);
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) break;
    PumpEvents(machine, static_cast<int>(left));
    FeedKeys(machine);
    ShowIfChanged(machine);
  }
}

}  // namespace host
