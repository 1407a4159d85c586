// The product loop of a power with a whole exponent, without running every
// step of a long one.
#pragma once

#include <cstdint>

#include "platform/real.h"

namespace kurvo {

struct WholePowerOutcome {
  platform::Real product;  // P after the last step (unset when failed)
  bool failed = false;     // |P| reached 1e12 before a multiplication
};

// The outcome of the stepwise rule
//   P := 1; repeat count times: if |P| < 1e12 then P := P * base, else fail
// in Real arithmetic, bit for bit, for every count from 0 to just below
// 1e12. The work done is bounded whatever the count, and a power of a base
// raised before resumes from where that one got to (see whole_power.cpp).
WholePowerOutcome RaiseToWholePower(platform::Real base, int64_t count);

// The iterations of RaiseToWholePower's loop (runs and single steps) since
// program start: the work it did, which tests hold to bounds.
extern int64_t wholePowerIterations;

// Program start: no iterations, no checkpoints of long products kept.
void ResetWholePowers();

}  // namespace kurvo
