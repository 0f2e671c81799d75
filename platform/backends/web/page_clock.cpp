#include "platform/backends/web/page_clock.h"

#include <algorithm>

namespace zodaruv {

PageClock::PageClock(std::function<double()> read, std::function<void(double ms)> sleep)
    : read_(std::move(read)), sleep_(std::move(sleep)) {}

double PageClock::Now() {
  const double reading = read_();
  const double since = reading - moment_read_ms_;
  if (waited_ && since <= kHeldUpMs) {
    // The step right after a wait: the page may have been taken away
    // between the wait's end and this reading, which the program never was.
    moment_read_ms_ = reading;
  } else if (since >= kProgramStepMs) {
    moment_ms_ = moment_read_ms_ = reading;
  }
  waited_ = false;
  return moment_ms_;
}

void PageClock::MarkNow() {
  moment_ms_ = moment_read_ms_ = read_();
  waited_ = false;
}

void PageClock::Wait(double ms, const std::function<void(double deadline_ms)>& then_first) {
  waited_ = false;
  const double begun = read_();
  if (begun - moment_read_ms_ > kHeldUpMs) moment_ms_ = moment_read_ms_ = begun;
  const double deadline = moment_ms_ + ms;
  if (then_first) then_first(deadline);
  // Down with every wait, even one too short to sleep at all.
  timer_late_ms_ *= kLatenessDecay;
  const double slack = kTimerSlackMs + 2 * timer_late_ms_ + ms * kSlackPerWaitMs;
  double reading = read_();
  for (double left = deadline - reading; left > 0; left = deadline - (reading = read_())) {
    if (left <= slack) continue;
    const double asked = left - slack;
    const double asleep = read_();
    sleep_(asked);
    const double late = std::min(read_() - asleep - asked, kMostLatenessMs);
    timer_late_ms_ = std::max(late, timer_late_ms_);
  }
  moment_ms_ = deadline;
  last_wait_late_ms_ = reading - deadline;
  waited_ = last_wait_late_ms_ <= kHeldUpMs;
  moment_read_ms_ = waited_ ? reading : deadline;
}

}  // namespace zodaruv
