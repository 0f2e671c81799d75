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
    : units_per_tick_(sample_rate), amplitude_(amplitude), shape_(kRing, 0.0), settle_(kRing, 0), dc_(sample_rate) {
  BandLimitedStep();  // built here, not in the first audio callback
}

void SquareWave::Change(double at, std::uint32_t divisor) {
  // A count below 2 would give a zero-length half-cycle; the timer's counter
  // has 16 bits.
  if (divisor != 0) divisor = std::clamp<std::uint32_t>(divisor, 2, 65536);
  std::int64_t at_units = std::llround(at * kTimerClockHz);
  at_units = std::max({at_units, position_ * std::int64_t{kTimerClockHz}, last_change_});
  last_change_ = at_units;
  EdgesBefore(at_units);
  if (divisor == 0) {
    if (divisor_ != 0) AddStep(at_units, high_ ? -1 : 1);
    divisor_ = next_divisor_ = 0;
  } else if (divisor_ == 0) {
    divisor_ = next_divisor_ = divisor;
    high_ = true;
    AddStep(at_units, 1);
    next_edge_ = at_units + HalfCycleTicks(divisor, true) * units_per_tick_;
  } else {
    next_divisor_ = divisor;
  }
}

void SquareWave::EdgesBefore(std::int64_t limit_units) {
  if (divisor_ == 0) return;
  while (next_edge_ < limit_units) {
    AddStep(next_edge_, high_ ? -2 : 2);
    high_ = !high_;
    divisor_ = next_divisor_;
    next_edge_ += HalfCycleTicks(divisor_, high_) * units_per_tick_;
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
  drawn_until_ = std::max(drawn_until_, first + kStepTaps + 1);
}

void SquareWave::Render(float* out, int frames) {
  while (frames > 0) {
    const int block = std::min(frames, kMaxBlock);
    EdgesBefore((position_ + block) * std::int64_t{kTimerClockHz});
    if (divisor_ == 0 && level_ == 0 && position_ >= drawn_until_ && dc_.Settled()) {
      std::memset(out, 0, sizeof(float) * block);  // the idle case stays cheap
      position_ += block;
    } else {
      for (int i = 0; i < block; ++i, ++position_) {
        const std::size_t slot = position_ & (kRing - 1);
        level_ += settle_[slot];
        settle_[slot] = 0;
        const double x = level_ * amplitude_ + shape_[slot];
        shape_[slot] = 0;
        out[i] = static_cast<float>(dc_(x));
      }
    }
    out += block;
    frames -= block;
  }
}

void SquareWave::Save(State& state) const {
  state.position_ = position_;
  state.last_change_ = last_change_;
  state.next_edge_ = next_edge_;
  state.drawn_until_ = drawn_until_;
  state.divisor_ = divisor_;
  state.next_divisor_ = next_divisor_;
  state.high_ = high_;
  state.level_ = level_;
  state.dc_ = dc_;
  // Between blocks no step reaches further than one step's span ahead.
  for (int i = 0; i < State::kLive; ++i) {
    const std::size_t slot = (position_ + i) & (kRing - 1);
    state.shape_[i] = shape_[slot];
    state.settle_[i] = settle_[slot];
  }
}

void SquareWave::Restore(const State& state) {
  // What has been rendered since is already cleared; what is still drawn
  // ahead is not the saved state's.
  for (std::int64_t p = position_; p < drawn_until_; ++p) {
    shape_[p & (kRing - 1)] = 0;
    settle_[p & (kRing - 1)] = 0;
  }
  position_ = state.position_;
  last_change_ = state.last_change_;
  next_edge_ = state.next_edge_;
  drawn_until_ = state.drawn_until_;
  divisor_ = state.divisor_;
  next_divisor_ = state.next_divisor_;
  high_ = state.high_;
  level_ = state.level_;
  dc_ = state.dc_;
  for (int i = 0; i < State::kLive; ++i) {
    const std::size_t slot = (position_ + i) & (kRing - 1);
    shape_[slot] = state.shape_[i];
    settle_[slot] = state.settle_[i];
  }
}

}  // namespace zodaruv
