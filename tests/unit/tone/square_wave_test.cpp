// The rendered square wave: its period is the timer's, to a fraction of a
// sample, for every key of the piano; starting and stopping are band-limited
// half-edges that end on the neutral level.
#include "platform/tone/square_wave.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "piano/key_map.h"
#include "platform/speaker.h"
#include "platform/tone/band_limited_step.h"
#include "tests/support/tone_analysis.h"

namespace zodaruv {
namespace {

std::vector<float> Render(SquareWave& wave, int frames) {
  std::vector<float> out(frames);
  wave.Render(out.data(), frames);
  return out;
}

struct KeyTone {
  std::uint16_t hz;
  int rate;
  friend void PrintTo(const KeyTone& tone, std::ostream* out) { *out << tone.hz << " Hz at " << tone.rate; }
};

class KeyMapPeriod : public ::testing::TestWithParam<KeyTone> {};

TEST_P(KeyMapPeriod, EveryPeriodIsTheTimersToAFractionOfASample) {
  const auto [hz, rate] = GetParam();
  const std::uint32_t divisor = kTimerClockHz / hz;
  const double period = static_cast<double>(divisor) * rate / kTimerClockHz;  // samples
  SquareWave wave(rate);
  const double start = 100.37;
  wave.Change(start, divisor);
  std::vector<float> out = Render(wave, rate);
  // Stopped a second on, in the middle of a half-cycle.
  wave.Change(start + (std::floor(rate / (period / 2)) + 0.5) * (period / 2), 0);
  const auto rest = Render(wave, rate / 2);
  out.insert(out.end(), rest.begin(), rest.end());
  const auto tones = FindTones(out, rate);

  ASSERT_EQ(tones.size(), 1u);
  const ToneSegment& tone = tones[0];
  EXPECT_NEAR(tone.onset, start + kStepHalfWidth, 0.05);
  ASSERT_GE(tone.periods, 18);
  // Edge by edge, so edges rounded to whole samples cannot hide behind a
  // correct average.
  for (std::size_t k = 0; k + 2 < tone.edges.size(); ++k)
    ASSERT_NEAR(tone.edges[k + 2] - tone.edges[k], period, 0.05) << "period starting at edge " << k;
  EXPECT_NEAR(tone.frequency / (static_cast<double>(kTimerClockHz) / divisor), 1.0, 1e-6);
}

std::vector<KeyTone> AllKeysAtBothRates() {
  std::vector<KeyTone> cases;
  for (int rate : {48000, 44100})
    for (const KeyEntry& key : KeyMap) cases.push_back({key.Frequency, rate});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(AllKeys, KeyMapPeriod, ::testing::ValuesIn(AllKeysAtBothRates()), [](const auto& info) {
  return std::to_string(info.param.hz) + "Hz_at_" + std::to_string(info.param.rate);
});

// Level of the first difference of `x` around sample `centre` at frequency
// `hz`, relative to its level at 0 Hz (the step's height): an unfiltered step
// is as strong at every frequency, a band-limited one has nothing above the
// cutoff.
double StepSpectrumDb(const std::vector<float>& x, double centre, double hz, int rate) {
  std::complex<double> at_hz = 0, at_zero = 0;
  const long from = std::lround(centre) - 2 * kStepHalfWidth, to = std::lround(centre) + 2 * kStepHalfWidth;
  for (long n = from; n <= to; ++n) {
    const double d = x[n] - x[n - 1];
    at_hz += d * std::polar(1.0, -2 * std::numbers::pi * hz * n / rate);
    at_zero += d;
  }
  return 20 * std::log10(std::abs(at_hz) / std::abs(at_zero));
}

TEST(SquareWave, StartAndStopAreBandLimitedHalfEdgesEndingOnTheNeutralLevel) {
  constexpr int kRate = 48000;
  // Half-cycles of about 240 samples keep each edge clear of its neighbours.
  const std::uint32_t divisor = kTimerClockHz / 100;
  const double half_cycle = divisor / 2.0 * kRate / kTimerClockHz;
  SquareWave wave(kRate);
  const double on = 500.4;
  wave.Change(on, divisor);
  std::vector<float> out = Render(wave, 10000);
  // Stop in the middle of a half-cycle still to come.
  const double off = on + std::ceil((10000 - on) / half_cycle + 1) * half_cycle + half_cycle / 2;
  wave.Change(off, 0);
  const auto rest = Render(wave, kRate * 4);
  out.insert(out.end(), rest.begin(), rest.end());
  const double start_centre = on + kStepHalfWidth, stop_centre = off + kStepHalfWidth;
  const double level_before_stop = out[std::lround(stop_centre) - 2 * kStepHalfWidth];
  const auto tone = FindTones(out, kRate).at(0);

  EXPECT_NEAR(out[std::lround(start_centre) + 2 * kStepHalfWidth], kSpeakerAmplitude, 0.01 * kSpeakerAmplitude)
      << "the start is a step of one amplitude, half the tone's own edge";
  EXPECT_NEAR(std::abs(level_before_stop), kSpeakerAmplitude, 0.05 * kSpeakerAmplitude);
  EXPECT_LT(std::abs(out[std::lround(stop_centre) + 2 * kStepHalfWidth]), 0.02 * kSpeakerAmplitude)
      << "the stop goes from " << level_before_stop << " to the neutral level";
  for (double hz : {23500.0, 23800.0, 24000.0}) {
    EXPECT_LT(StepSpectrumDb(out, start_centre, hz, kRate), -40) << "start at " << hz << " Hz";
    EXPECT_LT(StepSpectrumDb(out, stop_centre, hz, kRate), -40) << "stop at " << hz << " Hz";
    EXPECT_LT(StepSpectrumDb(out, tone.edges[10], hz, kRate), -40) << "own edge at " << hz << " Hz";
  }
  EXPECT_FALSE(wave.Sounding());
  EXPECT_EQ(out.back(), 0.0f) << "the filter's tail has died away to exact silence";
}

// A stretch rendered again from a saved state, with a change it did not
// have, comes out sample for sample as if the change had been there the
// first time: whether the state was saved in silence, mid-tone, while an
// edge was still being drawn, or before a pitch change already given.
struct Rerender {
  std::string name;
  std::vector<std::pair<double, std::uint32_t>> before;  // changes given before the save
  int saved_at;                                          // samples rendered when saved
  std::pair<double, std::uint32_t> added;                // the change the second pass adds
  friend void PrintTo(const Rerender& c, std::ostream* out) { *out << c.name; }
};

class SavedState : public ::testing::TestWithParam<Rerender> {};

TEST_P(SavedState, RenderingAgainWithAChangeIsAsIfItHadBeenThere) {
  const Rerender& c = GetParam();
  // The first pass stops where the second's tone still sounds, so steps it
  // left drawn ahead lie where the second pass goes on.
  constexpr int kRate = 48000, kFirstPass = 3000, kSecondPass = 3200;
  auto start = [&](SquareWave& wave) {
    std::vector<float> out;
    int done = 0;
    for (const auto& [at, divisor] : c.before) {
      if (at >= c.saved_at) break;
      const auto part = Render(wave, static_cast<int>(at) - done);
      out.insert(out.end(), part.begin(), part.end());
      done = static_cast<int>(at);
      wave.Change(at, divisor);
    }
    const auto part = Render(wave, c.saved_at - done);
    out.insert(out.end(), part.begin(), part.end());
    return out;
  };
  auto rest = [&](SquareWave& wave, bool with_added, int frames) {
    std::vector<float> out;
    std::vector<std::pair<double, std::uint32_t>> changes;
    for (const auto& change : c.before)
      if (change.first >= c.saved_at) changes.push_back(change);
    if (with_added) changes.push_back(c.added);
    std::sort(changes.begin(), changes.end());
    int done = c.saved_at;
    for (const auto& [at, divisor] : changes) {
      const auto part = Render(wave, static_cast<int>(at) - done);
      out.insert(out.end(), part.begin(), part.end());
      done = static_cast<int>(at);
      wave.Change(at, divisor);
    }
    const auto part = Render(wave, c.saved_at + frames - done);
    out.insert(out.end(), part.begin(), part.end());
    return out;
  };

  SquareWave straight(kRate);
  start(straight);
  const auto expected = rest(straight, true, kSecondPass);

  SquareWave again(kRate);
  start(again);
  SquareWave::State state;
  again.Save(state);
  const auto first_pass = rest(again, false, kFirstPass);
  again.Restore(state);
  ASSERT_EQ(again.Position(), c.saved_at);
  const auto second_pass = rest(again, true, kSecondPass);

  ASSERT_EQ(second_pass.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(second_pass[i], expected[i]) << "sample " << i;
  // The case must change something, or it shows nothing.
  EXPECT_FALSE(std::equal(first_pass.begin(), first_pass.end(), expected.begin()));
}

INSTANTIATE_TEST_SUITE_P(
    Stretches, SavedState,
    ::testing::Values(
        Rerender{"saved_in_silence", {}, 512, {700.25, kTimerClockHz / 440}},
        Rerender{"saved_mid_tone", {{100.5, kTimerClockHz / 440}}, 1000, {1700.75, kTimerClockHz / 880}},
        Rerender{"saved_while_an_edge_is_drawn", {{990.3, kTimerClockHz / 1000}}, 1000, {1400.0, kTimerClockHz / 97}},
        Rerender{"saved_before_a_given_pitch_change",
                 {{10.0, kTimerClockHz / 300}, {1500.5, kTimerClockHz / 600}},
                 1200,
                 {2500.0, kTimerClockHz / 1200}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zodaruv
