// What the window and the terminal share: a person at the keyboard, the
// real clock, and a screen redrawn only when the picture changed. The
// virtual PC gets control at its key waits, delays and key tests; there the
// frontend shows the picture and takes the person's keys, sleeping while
// nothing happens.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

#include "host/cli/key_script.h"
#include "host/frontend.h"

namespace host {

// How long a note (ShowNote) stays on the screen.
constexpr int kNoteMilliseconds = 5000;

class InteractiveFrontend : public Frontend {
 public:
  using Frontend::Frontend;

  void WaitForKey(platform::Machine& machine) override;
  void KeyTested(platform::Machine& machine) override;
  void Delay(platform::Machine& machine, int milliseconds) override;
  // The real time since the frontend started.
  int64_t RunMilliseconds() const override;

  // The keys of a key script (its other steps are not for a person's run)
  // go first, each as a headless run hands it: one at a key wait, or at the
  // test its @N names. Until the last is taken, its waits and tests show no
  // screen and look at the person's events only every few milliseconds,
  // and the person's keys wait behind them.
  void TypeAhead(KeyScript script);

 protected:
  // Waits up to timeoutMilliseconds (-1: until something happens, 0: not
  // at all) and handles what came: keys go to QueueKey, a close of the
  // window or the terminal stops the machine.
  virtual void PumpEvents(platform::Machine& machine, int timeoutMilliseconds) = 0;
  // Shows the picture the adapter shows now.
  virtual void Show(platform::Machine& machine) = 0;

  // Keys go to the BIOS buffer as it has room, so that typing ahead of a
  // full buffer loses nothing.
  void QueueKey(uint16_t keyWord) { queued_.push_back(keyWord); }
  // The next chance to show the picture shows it even if it did not change.
  void RequestRedraw() { redraw_ = true; }

 private:
  void ShowIfChanged(platform::Machine& machine);
  void FeedKeys(platform::Machine& machine);
  bool Scripted() const { return nextScriptKey_ < script_.steps.size(); }
  void HandScriptKey(platform::Machine& machine);

  KeyScript script_;
  std::size_t nextScriptKey_ = 0;
  int testsSinceScriptKey_ = 0;
  std::deque<uint16_t> queued_;
  std::optional<uint64_t> shownChange_;
  bool redraw_ = true;
  std::chrono::steady_clock::time_point lastTest_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

}  // namespace host
