// What ToneOn and ToneOff change: nothing below 19 Hz; a sounding tone only
// changes pitch, keeping its phase as the timer does when it reloads.
#include <gtest/gtest.h>

#include <vector>

#include "platform/backends/headless/headless_host.h"
#include "platform/speaker.h"
#include "platform/tone/band_limited_step.h"
#include "platform/tone/square_wave.h"
#include "tests/support/tone_analysis.h"

namespace zodaruv {
namespace {

std::vector<std::uint32_t> DivisorsSent(const HeadlessHost& host) {
  std::vector<std::uint32_t> sent;
  for (const ToneChange& change : host.Tones()) sent.push_back(change.divisor);
  return sent;
}

TEST(ToneOn, BelowNineteenHertzChangesNothingSilentOrSounding) {
  HeadlessHost host;
  UseHost(host);
  ToneOn(18);  // silent: stays silent
  ToneOn(0);
  EXPECT_TRUE(host.Tones().empty());
  ToneOn(19);
  ToneOn(18);  // sounding: keeps its pitch
  ToneOn(1);
  ToneOn(650);
  ToneOff();
  EXPECT_EQ(DivisorsSent(host), (std::vector<std::uint32_t>{62799, 1835, 0}));
}

TEST(SquareWave, ASoundingToneChangesPitchAtItsNextEdgeWithoutRestarting) {
  constexpr int kRate = 48000;
  const std::uint32_t first = kTimerClockHz / 440, second = kTimerClockHz / 650;  // 2711 (odd), 1835 (odd)
  SquareWave wave(kRate);
  const double on = 1000.25;
  wave.Change(on, first);
  // The change comes in the middle of the 11th half-cycle (a high one).
  auto half_cycle = [](std::uint32_t divisor, bool high) {
    return (high ? (divisor + 1) / 2 : divisor / 2) * static_cast<double>(kRate) / kTimerClockHz;
  };
  std::vector<double> expected{on + kStepHalfWidth};
  bool high = true;
  for (int k = 0; k < 10; ++k, high = !high) expected.push_back(expected.back() + half_cycle(first, high));
  const double change = expected.back() - kStepHalfWidth + half_cycle(first, high) / 2;
  std::vector<float> out(kRate / 2);
  const int split = static_cast<int>(change) - 100;
  wave.Render(out.data(), split);
  wave.Change(change, second);
  wave.Render(out.data() + split, kRate / 2 - split);
  // The half-cycle under way ends on time, the following ones are the new count's.
  expected.push_back(expected.back() + half_cycle(first, high));
  high = !high;
  while (expected.back() + 3 * half_cycle(second, true) < kRate / 2)
    expected.push_back(expected.back() + half_cycle(second, high)), high = !high;

  const auto tones = FindTones(out, kRate);
  ASSERT_EQ(tones.size(), 2u) << "two pitches, no gap, no restart";
  std::vector<double> edges = tones[0].edges;
  edges.insert(edges.end(), tones[1].edges.begin(), tones[1].edges.end());
  ASSERT_GE(edges.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) ASSERT_NEAR(edges[k], expected[k], 0.05) << "edge " << k;
  EXPECT_NEAR(tones[0].frequency, static_cast<double>(kTimerClockHz) / first, 1e-3);
  EXPECT_NEAR(tones[1].frequency, static_cast<double>(kTimerClockHz) / second, 1e-3);
  EXPECT_NEAR(tones[1].onset, expected[11], 0.05);
}

}  // namespace
}  // namespace zodaruv
