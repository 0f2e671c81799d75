// Where the host clock falls in the output stream. Each audio callback tells
// which stream sample it starts at and when it ran; the mapping is a straight
// line at the nominal rate through the earliest recent callbacks, so a note's
// length in samples is exactly what the host clock measured, whatever the
// buffer size or the callbacks' jitter.
#pragma once

#include <array>
#include <cstdint>

namespace zodaruv {

std::int64_t HostClockNs();  // steady clock

class StreamClock {
 public:
  explicit StreamClock(int sample_rate) : rate_(sample_rate) {}

  // The callback that renders from stream sample `position` runs at `now_ns`.
  void Observe(std::int64_t position, std::int64_t now_ns);
  // Moves the line onto the earliest recent callback, if it has come to lie
  // more than a few samples off. Only while nothing sounds or waits:
  // the device's clock never runs quite at the nominal rate, and moving the
  // line under a sounding note would change its length.
  void Realign();
  // Moves the line `samples` later in the stream: a change came after its
  // place, so the device has run ahead; the changes after it keep their
  // spacing from where it went.
  void FallBehind(double samples);
  // A server that was written at where it read, later than the line put
  // that, reads the stream `samples` later than the line says from now on.
  // The line itself stays, so the changes placed keep their spacing; the
  // next realignment takes it in.
  void ReadsLater(double samples) { read_lag_ += samples; }
  // Stream sample (fractional) the server reads at host time `t_ns`.
  double ReadAt(std::int64_t t_ns) const { return SampleAt(t_ns) - read_lag_; }
  // Some callback has been observed, so there is a line.
  bool Started() const { return started_; }
  // Stream sample (fractional) that host time `t_ns` falls on.
  double SampleAt(std::int64_t t_ns) const;
  // Samples of latency to add for a device that consumes faster than its
  // nominal rate (SDL's disk driver does, by several per cent): enough for
  // the stream not to overtake a note of a quarter second, so its stop is
  // not late. Set by Realign; zero for any real device clock.
  double ExtraLead() const { return extra_lead_; }

  // Samples by which a realignment may leave callbacks early.
  static constexpr double kTolerance = 16;

 private:
  // Callbacks looked back on: the last 100 ms and at least the last 16, long
  // enough to take in a device that calls back in bursts, short enough that
  // a device clock running slow leaves little of its lag in the line.
  static constexpr std::int64_t kWindowNs = 100'000'000;
  static constexpr int kWindowCallbacks = 16;
  static constexpr int kRemembered = 128;
  struct Callback {
    std::int64_t at_ns;
    double early;  // samples ahead of the line
  };
  void UpdateExtraLead(int remembered);

  int rate_;
  bool started_ = false;
  std::int64_t base_ns_ = 0;  // host time of stream sample 0 at the start
  double shift_ns_ = 0;       // realignments since
  std::array<Callback, kRemembered> recent_{};
  int seen_ = 0;
  double extra_lead_ = 0;
  double read_lag_ = 0;
};

}  // namespace zodaruv
