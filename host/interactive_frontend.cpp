/*
 * Runs the machine for a person in real time, with drawing and event handling left to the subclass
 * through Show and PumpEvents. The person's keys pass from queued_ to the keyboard in FeedKeys,
 * but only once the script's keys have all been handed over. lastTest_ is shared by key tests and
 * script keys, and limits how often either looks for events.
 */
#include "host/interactive_frontend.h"

#include <utility>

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

void InteractiveFrontend::TypeAhead(KeyScript script) {
  // Scripted and HandScriptKey take any step still left for a key, so steps of other kinds must
  // not get in.
  script_.steps.clear();
  for (ScriptStep& step : script.steps) {
    if (step.kind == ScriptStep::Kind::kKey) script_.steps.push_back(std::move(step));
  }
  nextScriptKey_ = 0;
  testsSinceScriptKey_ = 0;
}

void InteractiveFrontend::HandScriptKey(platform::Machine& machine) {
  // A long script still lets the person's events in now and then (a closed
  // window stops the run); their keys wait behind it.
  const auto now = std::chrono::steady_clock::now();
  if (now - lastTest_ >= kTestInterval) {
    lastTest_ = now;
    PumpEvents(machine, 0);
  }
  machine.keyboard().Push(script_.steps[nextScriptKey_++].keyWord);
  testsSinceScriptKey_ = 0;
}

void InteractiveFrontend::FeedKeys(platform::Machine& machine) {
  if (Scripted()) return;
  platform::Keyboard& keyboard = machine.keyboard();
  // Keys that do not fit stay queued in order: of 18 keys and an empty buffer, 15 go now and 3 at
  // later calls.
  while (!queued_.empty() && keyboard.Count() < kBufferKeys) {
    keyboard.Push(queued_.front());
    queued_.pop_front();
  }
}

void InteractiveFrontend::WaitForKey(platform::Machine& machine) {
  session_.FlushPrinter();
  if (Scripted()) {
    HandScriptKey(machine);
    return;
  }
  FeedKeys(machine);
  // The picture is brought up to date before PumpEvents, which may sleep without limit. An event
  // need not be a key, hence the loop.
  while (machine.keyboard().Empty()) {
    ShowIfChanged(machine);
    PumpEvents(machine, -1);
    FeedKeys(machine);
  }
}

void InteractiveFrontend::KeyTested(platform::Machine& machine) {
  session_.FlushPrinter();
  if (Scripted()) {
    ++testsSinceScriptKey_;
    const int testsBefore = script_.steps[nextScriptKey_].testsBefore;
    if (testsBefore >= 0 && testsSinceScriptKey_ > testsBefore) HandScriptKey(machine);
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  // Keys still queued skip the interval, so they reach the buffer as soon as it has room.
  if (queued_.empty() && now - lastTest_ < kTestInterval) return;
  lastTest_ = now;
  ShowIfChanged(machine);
  PumpEvents(machine, 0);
  FeedKeys(machine);
}

void InteractiveFrontend::Delay(platform::Machine& machine, int milliseconds) {
  using Clock = std::chrono::steady_clock;
  // The end is fixed before the printer and the screen are served, so their time counts as part of
  // the delay.
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
  session_.FlushPrinter();
  ShowIfChanged(machine);
  for (;;) {
    // Rounded up, because 0.4 ms cut to 0 would end the delay early. PumpEvents may return sooner
    // on an event, so the rest is worked out anew each round.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) break;
    PumpEvents(machine, static_cast<int>(left));
    FeedKeys(machine);
    ShowIfChanged(machine);
  }
}

}  // namespace host
