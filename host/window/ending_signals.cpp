/*
 * Keeps the first of three ending signals and ends the process by it later. The handler stores its
 * number in `caught`, starts a one-second alarm and writes a byte to the pipe; EndByCaughtSignal
 * then puts the earlier actions back and raises the signal again. If the alarm fires first,
 * OnDeadline raises it instead.
 */
#include "host/window/ending_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace host {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

// A signal handler reaches nothing but these.
int wakeUp[2] = {-1, -1};
volatile sig_atomic_t caught = 0;
struct sigaction earlier[kCount];
struct sigaction earlierDeadline;
bool catching = false;

// The end as the signal says: its default action, taken now, or, while a
// file is being changed (HeldSignals), once the file is whole.
void EndBy(int signal) {
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void OnEndingSignal(int signal) {
  // Only the first signal is kept and starts the alarm, so further ones cannot push the deadline
  // back.
  if (caught == 0) {
    caught = signal;
    ::alarm(1);
  }
  // The interrupted code may be about to read errno, which a write to a full pipe would change.
  const int saved = errno;
  [[maybe_unused]] const ssize_t ignored = ::write(wakeUp[1], "", 1);
  errno = saved;
}

void OnDeadline(int) {
  if (caught != 0) EndBy(caught);
}

}  // namespace

bool CatchEndingSignals() {
  // A second pass would save our own handlers as the earlier ones.
  if (catching) return true;
  if (::pipe2(wakeUp, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  catching = true;
  caught = 0;
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : kEndingSignals) sigaddset(&action.sa_mask, signal);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < kCount; ++i) {
    ::sigaction(kEndingSignals[i], nullptr, &earlier[i]);
    if (earlier[i].sa_handler != SIG_IGN) ::sigaction(kEndingSignals[i], &action, nullptr);
  }
  struct sigaction deadline {};
  deadline.sa_handler = OnDeadline;
  sigemptyset(&deadline.sa_mask);
  deadline.sa_flags = SA_RESTART;
  ::sigaction(SIGALRM, &deadline, &earlierDeadline);
  return true;
}

void ReleaseEndingSignals() {
  if (!catching) return;
  // The handlers go before the pipe, so that none writes to a closed descriptor.
  for (int i = 0; i < kCount; ++i) ::sigaction(kEndingSignals[i], &earlier[i], nullptr);
  ::sigaction(SIGALRM, &earlierDeadline, nullptr);
  ::close(wakeUp[0]);
  ::close(wakeUp[1]);
  wakeUp[0] = wakeUp[1] = -1;
  catching = false;
}

int EndingSignalDescriptor() { return wakeUp[0]; }

int CaughtEndingSignal() { return caught; }

void EndByCaughtSignal() {
  const int signal = caught;
  if (signal == 0) return;
  ReleaseEndingSignals();
  EndBy(signal);
}

}  // namespace host
