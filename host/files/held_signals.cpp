/*
 * Blocks the four signals on top of the caller's mask and later restores that mask, so holders may
 * nest.
 */
#include "host/files/held_signals.h"

#include <initializer_list>

namespace host {

HeldSignals::HeldSignals() {
  sigset_t ending;
  sigemptyset(&ending);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&ending, signal);
  ::sigprocmask(SIG_BLOCK, &ending, &saved_);
}

HeldSignals::~HeldSignals() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }

}  // namespace host
