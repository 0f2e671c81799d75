/*
 * Fits a straight line from host time to stream samples and keeps it on the earliest callbacks.
 * Observe records how far each callback ran ahead of the line; Realign later turns the largest of
 * those leads into a shift. Whatever moves the line must also correct the remembered leads, which
 * are measured against it.
 */
#include "platform/tone/stream_clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace zodaruv {

std::int64_t HostClockNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void StreamClock::Observe(std::int64_t position, std::int64_t now_ns) {
  if (!started_) {
    started_ = true;
    // Puts the first callback on the line: position 480 at 48000 Hz sets the base 10 ms before
    // now.
    base_ns_ = now_ns - static_cast<std::int64_t>(std::llround(position * 1e9 / rate_));
  }
  recent_[seen_ % kRemembered] = {now_ns, position - SampleAt(now_ns)};
  ++seen_;
}

void StreamClock::Realign() {
  if (read_lag_ != 0) {
    // SampleAt drops by the lag just as the lag is cleared, so ReadAt gives the same answer before
    // and after.
    FallBehind(-read_lag_);
    read_lag_ = 0;
  }
  if (seen_ == 0) return;
  const std::int64_t now_ns = recent_[(seen_ - 1) % kRemembered].at_ns;
  const int n = std::min(seen_, kRemembered);
  double earliest = recent_[(seen_ - 1) % kRemembered].early;
  for (int age = 0; age < n; ++age) {
    const Callback& c = recent_[(seen_ - 1 - age) % kRemembered];
    if (age >= kWindowCallbacks && now_ns - c.at_ns > kWindowNs) break;
    earliest = std::max(earliest, c.early);
  }
  UpdateExtraLead(n);
  if (std::abs(earliest) <= kTolerance) return;
  shift_ns_ -= earliest * 1e9 / rate_;
  for (int i = 0; i < n; ++i) recent_[i].early -= earliest;
}

void StreamClock::UpdateExtraLead(int n) {
  // How fast the earliest callbacks run ahead of the line: the older and the
  // newer half of those remembered, each by its earliest, so jitter and
  // bursts do not count.
  if (n < kRemembered) return;
  const Callback& newest = recent_[(seen_ - 1) % kRemembered];
  // With the ring full, the next slot to be overwritten holds the oldest callback.
  const Callback& oldest = recent_[seen_ % kRemembered];
  const std::int64_t middle = (newest.at_ns + oldest.at_ns) / 2;
  double old_max = -1e300, new_max = -1e300;
  for (const Callback& c : recent_) {
    double& half_max = c.at_ns < middle ? old_max : new_max;
    half_max = std::max(half_max, c.early);
  }
  const double span_ns = (newest.at_ns - oldest.at_ns) / 2.0;
  if (span_ns <= 0) return;
  constexpr double kNoteNs = 250e6, kMaxLeadS = 0.02, kStepS = 0.0005;
  // At 48000 Hz, maxima 96 samples apart over half-spans of 0.5 s give 48 samples of lead; the cap
  // is 960.
  const double wanted = std::clamp((new_max - old_max) / span_ns * kNoteNs, 0.0, kMaxLeadS * rate_);
  if (std::abs(wanted - extra_lead_) > kStepS * rate_) extra_lead_ = wanted;
}

void StreamClock::FallBehind(double samples) {
  shift_ns_ -= samples * 1e9 / rate_;
  for (Callback& c : recent_) c.early -= samples;
}

double StreamClock::SampleAt(std::int64_t t_ns) const {
  return (static_cast<double>(t_ns - base_ns_) - shift_ns_) * rate_ / 1e9;
}

}  // namespace zodaruv
