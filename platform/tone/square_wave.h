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

  std::int64_t Position() const { return progress_.position; }
  bool Sounding() const { return progress_.divisor != 0; }

 private:
  // What moves on as the wave renders, besides the steps being drawn.
  struct Progress {
    explicit Progress(int sample_rate) : dc(sample_rate) {}
    std::int64_t position = 0;       // samples rendered
    std::int64_t last_change = 0;    // units
    std::uint32_t divisor = 0;       // 0: off
    std::uint32_t next_divisor = 0;  // takes over at the next edge
    bool high = false;
    std::int64_t next_edge = 0;  // units
    int level = 0;               // in amplitudes: -1, 0 or 1
    std::int64_t drawn_until = 0;
    DcBlocker dc;
  };

 public:
  // Everything the samples from Position() on depend on, so a stretch that
  // has been rendered can be rendered again with other changes. Saved
  // between Render calls, before any change for the next block; small, since
  // only the steps still being drawn are kept.
  class State {
   public:
    std::int64_t Position() const { return progress_.position; }

   private:
    friend class SquareWave;
    static constexpr int kLive = kStepTaps + 1;
    Progress progress_{1};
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
  Progress progress_;
  // Steps still being drawn: their shape in `shape_`, their whole height in
  // `settle_` from the sample after the shape ends, both indexed by sample
  // modulo the ring's size.
  std::vector<double> shape_;
  std::vector<std::int8_t> settle_;
};

}  // namespace zodaruv
