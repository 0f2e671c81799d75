/*
 * Keeps a running total of stopped time and lets waiters hold on until a stop just ended has been
 * added to it. The counting flag, under its mutex, brackets the reading of signals and the adding;
 * the total and the number of timed waits are atomics, read without the lock.
 */
#include "platform/backends/terminal/stopped_time.h"

#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zodaruv {
namespace {

std::atomic<std::int64_t> stopped_ns{0};
std::atomic<int> timed_waits{0};

std::mutex counting_mutex;
std::condition_variable counted;
bool counting = false;

int WakeFd() {
  static const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  return fd;
}

// A SIGCONT the terminal's thread has not read yet: every thread blocks it.
bool ContinuePending() {
  sigset_t pending;
  sigemptyset(&pending);
  return sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) == 1;
}

}  // namespace

std::int64_t StoppedNs() { return stopped_ns.load(std::memory_order_acquire); }

void AwaitStopCounted() {
  // Bounded: with no terminal's thread to read it, a SIGCONT stays pending.
  constexpr auto kPatience = std::chrono::milliseconds(500);
  constexpr auto kLookAgain = std::chrono::milliseconds(2);  // the pending signal wakes nothing
  const auto give_up = std::chrono::steady_clock::now() + kPatience;
  std::unique_lock lock(counting_mutex);
  // The two conditions overlap: the thread sets counting before it reads the SIGCONT, so a waiter
  // sees one or the other until the time is added.
  while (counting || ContinuePending()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= give_up) return;
    counted.wait_until(lock, std::min(give_up, now + kLookAgain));
  }
}

TimedWait::TimedWait() {
  // Only the step from 0 to 1 wakes the thread, to leave a poll without a timeout; later waits
  // find it already beating.
  if (timed_waits.fetch_add(1, std::memory_order_acq_rel) == 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(WakeFd(), &one, sizeof one);
  }
}

TimedWait::~TimedWait() { timed_waits.fetch_sub(1, std::memory_order_acq_rel); }

bool TimedWaitGoing() { return timed_waits.load(std::memory_order_acquire) > 0; }

int TimedWaitWakeFd() { return WakeFd(); }

void BeginCountingStop() {
  std::lock_guard lock(counting_mutex);
  counting = true;
}

void AddStopped(std::int64_t ns) {
  // The caller takes half a beat, 10 ms, off a stop from outside, so a SIGCONT 4 ms into the poll
  // gives -6 ms and adds nothing; the total never goes back.
  if (ns > 0) stopped_ns.fetch_add(ns, std::memory_order_acq_rel);
}

void EndCountingStop() {
  {
    std::lock_guard lock(counting_mutex);
    counting = false;
  }
  counted.notify_all();
}

}  // namespace zodaruv
