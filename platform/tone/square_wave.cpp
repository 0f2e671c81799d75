#include "platform/tone/square_wave.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/speaker.h"
#include "platform/tone/band_limited_step.h"

namespace zodaruv {
namespace {

constexpr std::int64_t kRing = 8192;  // > kMaxBlock + kStepTaps, a power of two
static_assert(SquareWave::kMaxBlock + kStepTaps + 1 < kRing);

// The timer's square-wave mode: with an odd count the output stays high for
// one cycle more than low.
std::int64_t HalfCycleTicks(std::uint32_t divisor, bool high) { return high ? (divisor + 1) / 2 : divisor / 2; }

}  // namespace

SquareWave::SquareWave(int sample_rate, double amplitude)
    : units_per_tick_(sample_rate),
      amplitude_(amplitude),
      progress_(sample_rate),
      shape_(kRing, 0.0),
      settle_(kRing, 0) {
  BandLimitedStep();  // built here, not in the first audio callback
}

void SquareWave::Change(double at, std::uint32_t divisor) {
  // A count below 2 would give a zero-length half-cycle; the timer's counter
  // has 16 bits.
  if (divisor != 0) divisor = std::clamp<std::uint32_t>(divisor, 2, 65536);
  std::int64_t at_units = std::llround(at * kTimerClockHz);
  at_units = std::max({at_units, progress_.position * std::int64_t{kTimerClockHz}, progress_.last_change});
  progress_.last_change = at_units;
  EdgesBefore(at_units);
  if (divisor == 0) {
    if (progress_.divisor != 0) AddStep(at_units, progress_.high ? -1 : 1);
    progress_.divisor = progress_.next_divisor = 0;
  } else if (progress_.divisor == 0) {
    progress_.divisor = progress_.next_divisor = divisor;
    progress_.high = true;
    AddStep(at_units, 1);
    progress_.next_edge = at_units + HalfCycleTicks(divisor, true) * units_per_tick_;
  } else {
    progress_.next_divisor = divisor;
  }
}

void SquareWave::EdgesBefore(std::int64_t limit_units) {
  if (progress_.divisor == 0) return;
  while (progress_.next_edge < limit_units) {
    AddStep(progress_.next_edge, progress_.high ? -2 : 2);
    progress_.high = !progress_.high;
    progress_.divisor = progress_.next_divisor;
    progress_.next_edge += HalfCycleTicks(progress_.divisor, progress_.high) * units_per_tick_;
  }
}

void SquareWave::AddStep(std::int64_t at_units, int delta) {
  const std::int64_t first = (at_units + kTimerClockHz - 1) / kTimerClockHz;  // first sample the step reaches
  const double phase = static_cast<double>(first * kTimerClockHz - at_units) / kTimerClockHz * kStepPhases;
  const int row = std::min(static_cast<int>(phase), kStepPhases - 1);
  const double w = phase - row;
  const StepRow& a = BandLimitedStep()[row];
  const StepRow& b = BandLimitedStep()[row + 1];
  const double height = delta * amplitude_;
  for (int i = 0; i < kStepTaps; ++i) shape_[(first + i) & (kRing - 1)] += height * ((1 - w) * a[i] + w * b[i]);
  settle_[(first + kStepTaps) & (kRing - 1)] += static_cast<std::int8_t>(delta);
  progress_.drawn_until = std::max(progress_.drawn_until, first + kStepTaps + 1);
}

void SquareWave::Render(float* out, int frames) {
  while (frames > 0) {
    const int block = std::min(frames, kMaxBlock);
    EdgesBefore((progress_.position + block) * std::int64_t{kTimerClockHz});
    if (progress_.divisor == 0 && progress_.level == 0 && progress_.position >= progress_.drawn_until &&
        progress_.dc.Settled()) {
      std::memset(out, 0, sizeof(float) * block);  // the idle case stays cheap
      progress_.position += block;
    } else {
      for (int i = 0; i < block; ++i, ++progress_.position) {
        const std::size_t slot = progress_.position & (kRing - 1);
        progress_.level += settle_[slot];
        settle_[slot] = 0;
        const double x = progress_.level * amplitude_ + shape_[slot];
        shape_[slot] = 0;
        out[i] = static_cast<float>(progress_.dc(x));
      }
    }
    out += block;
    frames -= block;
  }
}

void SquareWave::Save(State& state) const {
  state.progress_ = progress_;
  // Between blocks no step reaches further than one step's span ahead.
  for (int i = 0; i < State::kLive; ++i) {
    const std::size_t slot = (progress_.position + i) & (kRing - 1);
    state.shape_[i] = shape_[slot];
    state.settle_[i] = settle_[slot];
  }
}

void SquareWave::Restore(const State& state) {
  // What has been rendered since is already cleared; what is still drawn
  // ahead is not the saved state's.
  for (std::int64_t p = progress_.position; p < progress_.drawn_until; ++p) {
    shape_[p & (kRing - 1)] = 0;
    settle_[p & (kRing - 1)] = 0;
  }
  progress_ = state.progress_;
  for (int i = 0; i < State::kLive; ++i) {
    const std::size_t slot = (progress_.position + i) & (kRing - 1);
    shape_[slot] = state.shape_[i];
    settle_[slot] = state.settle_[i];
  }
}

}  // namespace zodaruv
