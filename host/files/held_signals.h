// While a file is being changed (a temporary file that is still to be
// renamed or removed, a file written in place), the signals that end a
// run (INT, TERM, HUP, QUIT) wait: one that comes meanwhile is taken once
// the file is whole again, and then ends the run as it always would. A
// temporary file is never left behind, nor a file half-written in place.
#pragma once

#include <signal.h>

namespace host {

class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();  // what came meanwhile is taken now
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace host
