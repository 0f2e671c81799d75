// The time the process has spent stopped (Ctrl+Z, SIGSTOP), which counts
// neither in a wait nor on the clock the program reads. The terminal's thread
// measures it: a Ctrl+Z's stop exactly, from the stop to its return; a stop
// from outside from its SIGCONT, to within the beat at which the thread wakes
// while someone waits on the clock.
#pragma once

#include <cstdint>

namespace zodaruv {

// Nanoseconds stopped so far, as measured on the steady clock.
std::int64_t StoppedNs();

// Until the stop the process has just come back from, if any, is counted;
// a waiter calls it before it reads the clock after a wake.
void AwaitStopCounted();

// While one lives, a stop's length matters: the terminal's thread wakes at
// kStopBeatMs to keep its measure of a stop from outside close.
class TimedWait {
 public:
  TimedWait();
  ~TimedWait();
  TimedWait(const TimedWait&) = delete;
  TimedWait& operator=(const TimedWait&) = delete;
};

// For the terminal's thread.
constexpr int kStopBeatMs = 20;
bool TimedWaitGoing();
int TimedWaitWakeFd();     // readable when a timed wait starts; drained by the thread
void BeginCountingStop();  // a stop may have happened: waiters hold on
void AddStopped(std::int64_t ns);
void EndCountingStop();

}  // namespace zodaruv
