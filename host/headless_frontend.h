// The headless frontend: keys from a key script, time on a virtual clock
// (or the real one with --realtime), no screen but the snap: outputs. Its
// recording clock runs on the program's delays, the wait: tokens and a
// fixed time for each key handed over.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/cli/key_script.h"
#include "host/frontend.h"

namespace host {

class HeadlessFrontend : public Frontend {
 public:
  HeadlessFrontend(Session& session, KeyScript script, bool realtime, int keyMilliseconds);

  // Hands the next key; with none left, the run ends (keys exhausted).
  void WaitForKey(platform::Machine& machine) override;
  // Shows a key written with @N once its count of tests has passed.
  void KeyTested(platform::Machine& machine) override;
  void Delay(platform::Machine& machine, int milliseconds) override;
  void Finish(platform::Machine& machine, const platform::MachineStop& stop) override;

  int64_t RunMilliseconds() const override { return recordingMilliseconds_; }

 private:
  // Writes the snap: and dump: outputs that stand next in the script, and
  // lets its wait: tokens pass.
  void FireOutputs(platform::Machine& machine);
  void HandKey(platform::Machine& machine);
  bool KeyNext() const {
    return next_ < script_.steps.size() && script_.steps[next_].kind == ScriptStep::Kind::kKey;
  }

  KeyScript script_;
  bool realtime_;
  std::size_t next_ = 0;
  int testsSinceKey_ = 0;
  int keyMilliseconds_;
  int64_t recordingMilliseconds_ = 0;
};

}  // namespace host
