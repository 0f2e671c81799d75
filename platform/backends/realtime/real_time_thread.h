#pragma once

namespace zodaruv {

// How the calling thread came to be scheduled.
enum class ThreadScheduling {
  kUnchanged,             // neither the kernel nor the service would
  kRealTime,              // SCHED_FIFO from the kernel: root or RLIMIT_RTPRIO
  kRealTimeThroughRtkit,  // real time granted by the desktop's service
  kNiceThroughRtkit,      // only a lower nice level granted by it
};

struct ThreadSchedulingResult {
  ThreadScheduling scheduling = ThreadScheduling::kUnchanged;
  int level = 0;  // the real-time priority, or the nice level
};

// Makes the calling thread real-time at up to `priority`, as a sound
// client's thread is on a desktop: the kernel first, then the real-time
// service on the system bus, else it stays as it was, quietly. Asking the
// service takes a round trip or three on the bus and gives up within a
// fraction of a second: call it at the start of the thread that needs it,
// never on one that must not wait. Forked children start unprivileged.
ThreadSchedulingResult MakeThreadRealTime(int priority);

const char* ThreadSchedulingName(ThreadScheduling scheduling);

}  // namespace zodaruv
