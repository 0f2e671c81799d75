// The speaker's output: timer channel 2 in square-wave mode gated onto the
// speaker, rendered band-limited at the output rate. Pure computation, for
// one thread; the audio callback owns it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/tone/band_limited_step.h"
#include "platform/tone/dc_blocker.h"

namespace zodaruv {

// Level of the tone's flat tops: with the edges' overshoot the peak comes out
// near -12 dBFS.
inline constexpr double kSpeakerAmplitude = 0.21;

class SquareWave {
 public:
  // Changes may lie up to this many samples ahead of Position().
  static constexpr int kMaxBlock = 4096;

  explicit SquareWave(int sample_rate, double amplitude = kSpeakerAmplitude);

  // From stream sample `at` on (fractional, clamped to no earlier than
  // Position() or the previous change) the timer counts `divisor`; 0 turns the
  // speaker off, back to the neutral level. A sounding tone keeps its phase:
  // the half-cycle under way ends as it would have, the next one has the new
  // length, as the timer reloads its count.
  void Change(double at, std::uint32_t divisor);
  // The next `frames` samples. An edge at stream sample p is centred on
  // output sample p + kStepHalfWidth.
  void Render(float* out, int frames);

  std::int64_t Position() const { return position_; }
  bool Sounding() const { return divisor_ != 0; }

  // Everything the samples from Position() on depend on, so a stretch that
  // has been rendered can be rendered again with other changes. Saved
  // between Render calls, before any change for the next block; small, since
  // only the steps still being drawn are kept.
  class State {
   public:
    std::int64_t Position() const { return position_; }

   private:
    friend class SquareWave;
    static constexpr int kLive = kStepTaps + 1;
    std::int64_t position_ = 0, last_change_ = 0, next_edge_ = 0, drawn_until_ = 0;
    std::uint32_t divisor_ = 0, next_divisor_ = 0;
    bool high_ = false;
    int level_ = 0;
    DcBlocker dc_{1};
    std::array<double, kLive> shape_{};
    std::array<std::int8_t, kLive> settle_{};
  };
  void Save(State& state) const;
  // Back to a state saved from this wave at most kMaxBlock samples before
  // Position().
  void Restore(const State& state);

 private:
  // Positions are kept in integer units of 1/kTimerClockHz sample, so one
  // timer cycle is exactly sample_rate units and edges never drift.
  void EdgesBefore(std::int64_t limit_units);
  void AddStep(std::int64_t at_units, int delta);

  std::int64_t units_per_tick_;
  double amplitude_;
  std::int64_t position_ = 0;       // samples rendered
  std::int64_t last_change_ = 0;    // units
  std::uint32_t divisor_ = 0;       // 0: off
  std::uint32_t next_divisor_ = 0;  // takes over at the next edge
  bool high_ = false;
  std::int64_t next_edge_ = 0;  // units
  // Steps still being drawn: their shape in `shape_`, their whole height in
  // `settle_` from the sample after the shape ends, both indexed by sample
  // modulo the ring's size.
  std::vector<double> shape_;
  std::vector<std::int8_t> settle_;
  int level_ = 0;  // in amplitudes: -1, 0 or 1
  std::int64_t drawn_until_ = 0;
  DcBlocker dc_;
};

}  // namespace zodaruv
