/*
 * Drives the machine from a key script instead of a person. The machine calls in when it waits for
 * a key, tests for one or delays; each call flushes the printer and captures the picture at the
 * recording time reached so far, before any script step runs. next_ is the one position in the
 * script: FireOutputs moves it over outputs and waits, HandKey over a key.
 */
#include "host/headless_frontend.h"

#include <chrono>
#include <thread>

#include "host/cli/printable_text.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace host {

HeadlessFrontend::HeadlessFrontend(Session& session, KeyScript script, bool realtime,
                                   int keyMilliseconds)
    : Frontend(session),
      script_(std::move(script)),
      realtime_(realtime),
      keyMilliseconds_(keyMilliseconds) {}

void HeadlessFrontend::FireOutputs(platform::Machine& machine) {
  // Stops at the next key or at the end of the script. next_ moves on before the step is carried
  // out, so a step runs once only.
  while (next_ < script_.steps.size() && script_.steps[next_].kind != ScriptStep::Kind::kKey) {
    const ScriptStep& step = script_.steps[next_++];
    if (step.kind == ScriptStep::Kind::kSnapshot) {
      session_.WriteScreenshot(machine, step.path);
    } else if (step.kind == ScriptStep::Kind::kWait) {
      recordingMilliseconds_ += step.milliseconds;
      if (realtime_) std::this_thread::sleep_for(std::chrono::milliseconds(step.milliseconds));
    } else {
      session_.WriteDump(machine, step.path, DumpEnd::kSnapshot, 0);
    }
  }
}

// next_ must stand on a key here, which is why both callers run FireOutputs first.
void HeadlessFrontend::HandKey(platform::Machine& machine) {
  machine.keyboard().Push(script_.steps[next_++].keyWord);
  testsSinceKey_ = 0;
  recordingMilliseconds_ += keyMilliseconds_;
}

void HeadlessFrontend::WaitForKey(platform::Machine& machine) {
  session_.FlushPrinter();
  session_.Capture(machine, recordingMilliseconds_);
  FireOutputs(machine);
  // Relies on StopMachine not returning: with no key left, HandKey would index past the end of the
  // steps.
  if (!KeyNext()) platform::StopMachine(platform::StopReason::kKeysExhausted, 0);
  HandKey(machine);
}

void HeadlessFrontend::KeyTested(platform::Machine& machine) {
  // The count runs from the previous key on, across any snap: or dump:
  // tokens between; those are reached when the key is.
  ++testsSinceKey_;
  session_.FlushPrinter();
  session_.Capture(machine, recordingMilliseconds_);
  std::size_t key = next_;
  while (key < script_.steps.size() && script_.steps[key].kind != ScriptStep::Kind::kKey) ++key;
  if (key == script_.steps.size()) return;
  int testsBefore = script_.steps[key].testsBefore;
  // A negative count leaves the key to WaitForKey. With testsBefore 2, the first two tests after
  // the previous key pass without it and the third hands it over.
  if (testsBefore < 0 || testsSinceKey_ <= testsBefore) return;
  FireOutputs(machine);
  HandKey(machine);
}

void HeadlessFrontend::Delay(platform::Machine& machine, int milliseconds) {
  session_.FlushPrinter();
  session_.Capture(machine, recordingMilliseconds_);
  FireOutputs(machine);
  // Comes after FireOutputs, so even a delay of zero lets the outputs that are due be written.
  if (milliseconds <= 0) return;
  recordingMilliseconds_ += milliseconds;
  if (realtime_) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void HeadlessFrontend::Finish(platform::Machine& machine, const platform::MachineStop& stop) {
  (void)machine;
  (void)stop;
  for (std::size_t i = next_; i < script_.steps.size(); ++i) {
    const ScriptStep& step = script_.steps[i];
    if (step.kind == ScriptStep::Kind::kSnapshot || step.kind == ScriptStep::Kind::kDump) {
      session_.err() << "kurvo: the program ended before key script token " << step.token << " ("
                     << (step.kind == ScriptStep::Kind::kSnapshot ? "snap:" : "dump:")
                     << PrintableExcerpt(step.path) << ") was reached\n";
    }
  }
}

}  // namespace host
