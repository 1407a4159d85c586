// INT, TERM and HUP during a window run. SDL would turn INT and TERM into
// a quit event, which is only seen where kurvo looks for events, and not
// at all while SDL itself waits on the display; HUP would end the process
// at once. Caught here instead, a signal wakes the window's event wait (a
// byte on a pipe the wait watches); the run then ends as a close does, and
// once its outputs are written, by the signal. Should the way out stall in
// a library call (a display that answers nothing), the signal ends the
// process a second after it came, as it would have without the window.
#pragma once

namespace host {

// Catches the signals (one the process was started to ignore stays
// ignored) and makes the pipe. False when the pipe cannot be made; the
// signals then act as they always do.
bool CatchEndingSignals();
// Puts the signals' earlier actions back.
void ReleaseEndingSignals();

// The pipe's end to wait on: readable once a signal came; -1 without one.
int EndingSignalDescriptor();
// The signal that came, or 0.
int CaughtEndingSignal();
// Ends the process by the signal that came, if one did; returns otherwise.
void EndByCaughtSignal();

}  // namespace host
