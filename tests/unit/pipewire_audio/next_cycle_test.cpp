// Notes on a graph that asks for a whole quantum each cycle: each starts in
// the first cycle asked for after its stamp and keeps its length to the
// sample, however the cycles wobble. A silence shorter than a cycle may
// grow by up to one, where the note before it started earlier in its cycle.
#include "platform/backends/pipewire_audio/next_cycle_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/speaker.h"
#include "tests/support/tone_analysis.h"

namespace zodaruv {
namespace {

constexpr int kRate = 48000;

struct Graph {
  int quantum;
  double max_late_ms;  // how late a cycle can be
};

class NextCycle : public ::testing::TestWithParam<Graph> {};

TEST_P(NextCycle, ANoteStartsInTheNextCycleAndKeepsItsLength) {
  const auto [quantum, max_late_ms] = GetParam();
  const std::int64_t t0 = 5'000'000'123;
  struct Note {
    std::int64_t on_ns, off_ns;
    std::uint32_t divisor;
  };
  // As the program sends them: each end, stamped at its wait's end, with
  // its start; the last two a third of a millisecond apart.
  const std::vector<Note> notes = {
      {t0 + 300'000'017, t0 + 500'123'457, kTimerClockHz / 19},
      {t0 + 700'131'001, t0 + 900'402'999, kTimerClockHz / 650},
      {t0 + 1'100'000'333, t0 + 1'300'250'001, kTimerClockHz / 260},
      {t0 + 1'300'583'334, t0 + 1'500'000'000, kTimerClockHz / 330},
  };
  ToneQueue queue;
  NextCycleRenderer renderer(kRate, quantum, queue);
  std::mt19937 random(quantum);
  std::uniform_real_distribution<double> late(0, max_late_ms * 1e6), wobble(0, 200'000);
  std::vector<float> out;
  std::vector<std::int64_t> asked_ns;  // when each cycle was asked for
  std::size_t pushed = 0;
  int late_changes = 0;
  for (std::int64_t k = 0; static_cast<long>(out.size()) < kRate * 7 / 4; ++k) {
    const std::int64_t ideal = t0 + k * quantum * 1'000'000'000LL / kRate;
    const double late_ns = k == 0 ? 0 : wobble(random) + (random() % 8 == 0 ? late(random) : 0);
    const std::int64_t now = ideal + static_cast<std::int64_t>(late_ns);
    for (; pushed < notes.size() && notes[pushed].on_ns <= now; ++pushed) {
      queue.Push({notes[pushed].on_ns, notes[pushed].divisor});
      queue.Push({notes[pushed].off_ns, 0});
    }
    std::vector<float> buffer(quantum);
    late_changes += renderer.Render(buffer.data(), quantum, now).late;
    out.insert(out.end(), buffer.begin(), buffer.end());
    asked_ns.push_back(now);
  }

  // Going into the next cycle is no lateness to tell of.
  if (max_late_ms == 0) EXPECT_EQ(late_changes, 0);
  const auto tones = FindTones(out, kRate);
  ASSERT_EQ(tones.size(), notes.size());
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const double length = (notes[i].off_ns - notes[i].on_ns) * 1e-9 * kRate;
    EXPECT_NEAR(tones[i].length, length, 0.5) << "note " << i;
    // The first cycle asked for after the stamp holds the edge.
    const auto cycle = static_cast<std::size_t>(tones[i].onset) / quantum;
    ASSERT_LT(cycle, asked_ns.size());
    EXPECT_GE(asked_ns[cycle], notes[i].on_ns) << "note " << i;
    EXPECT_TRUE(cycle == 0 || asked_ns[cycle - 1] < notes[i].on_ns) << "note " << i << " waited a cycle";
  }
  const double gap = (notes[3].on_ns - notes[2].off_ns) * 1e-9 * kRate;
  const double heard_gap = tones[3].onset - (tones[2].onset + tones[2].length);
  EXPECT_GE(heard_gap, gap - 0.5);
  EXPECT_LT(heard_gap, gap + quantum + 0.5);
}

INSTANTIATE_TEST_SUITE_P(Quanta, NextCycle,
                         ::testing::Values(Graph{64, 0}, Graph{256, 0}, Graph{256, 3}, Graph{1024, 5}),
                         [](const auto& info) {
                           return std::to_string(info.param.quantum) + "_frames_up_to_" +
                                  std::to_string(static_cast<int>(info.param.max_late_ms)) + "ms_late";
                         });

}  // namespace
}  // namespace zodaruv
