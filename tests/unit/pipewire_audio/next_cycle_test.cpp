// Notes on a graph that asks for a whole quantum each cycle: each starts in
// the first cycle asked for after its stamp and keeps its length to the
// sample, however the cycles wobble. A silence shorter than a cycle may
// grow by up to one, where the note before it started earlier in its cycle.
#include "platform/backends/pipewire_audio/next_cycle_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/speaker.h"
#include "platform/tone/band_limited_step.h"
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

// The graph stood still (its daemon stopped, SIGSTOP) from 500 ms on, with
// a note pressed just after; then it asks again, some cycles at once as a
// driver that catches up does. A note wholly in the gap is never heard; one
// the graph comes back within sounds its rest, ending at its time; the
// next starts in the first cycle after its stamp, whole.
struct Freeze {
  int until_ms;
  int burst;  // cycles asked for at once as it goes on, besides its next
  friend void PrintTo(const Freeze& f, std::ostream* out) { *out << "until " << f.until_ms << " ms, " << f.burst; }
};

class FrozenGraph : public ::testing::TestWithParam<Freeze> {};

TEST_P(FrozenGraph, ANoteWhileItStoodStillIsNotHeardLateAndTheNextIsOnTime) {
  const auto [until_ms, burst] = GetParam();
  constexpr int kQuantum = 256;
  constexpr std::int64_t kMs = 1'000'000;
  const std::int64_t t0 = 7'000'000'011;
  const std::int64_t frozen_from = t0 + 500 * kMs, frozen_until = t0 + until_ms * kMs;
  struct Note {
    std::int64_t on_ns, off_ns;
    std::uint32_t divisor;
  };
  const std::vector<Note> notes = {{t0 + 100 * kMs + 13, t0 + 300 * kMs + 101, kTimerClockHz / 150},
                                   {t0 + 503 * kMs + 577, t0 + 703 * kMs + 9, kTimerClockHz / 160},
                                   {t0 + 1'500 * kMs + 11, t0 + 1'700 * kMs + 203, kTimerClockHz / 170}};
  const bool outlasts = notes[1].off_ns > frozen_until;
  // When it asks: on its clock, nothing in the gap, then the burst at once.
  constexpr std::int64_t kCycleNs = kQuantum * 1'000'000'000LL / kRate;
  std::vector<std::int64_t> asked_ns;
  for (std::int64_t at = t0; at < frozen_from; at += kCycleNs) asked_ns.push_back(at);
  for (int i = 0; i < burst; ++i) asked_ns.push_back(frozen_until + i * 20'000);
  for (std::int64_t at = frozen_until + burst * 20'000; at < t0 + 2'000 * kMs; at += kCycleNs) asked_ns.push_back(at);
  ToneQueue queue;
  NextCycleRenderer renderer(kRate, kQuantum, queue);
  std::vector<float> out;
  std::size_t pushed = 0;
  for (const std::int64_t now : asked_ns) {
    for (; pushed < notes.size() && notes[pushed].on_ns <= now; ++pushed) {
      queue.Push({notes[pushed].on_ns, notes[pushed].divisor});
      queue.Push({notes[pushed].off_ns, 0});
    }
    std::vector<float> buffer(kQuantum);
    renderer.Render(buffer.data(), kQuantum, now);
    out.insert(out.end(), buffer.begin(), buffer.end());
  }

  // When a sample of the output was asked for, in the cycle that holds it.
  const auto asked_at = [&](double sample) {
    const double stream = sample - kStepHalfWidth;
    // An edge at a cycle's first sample may be found a hair before it.
    const auto cycle = static_cast<std::size_t>((stream + 0.05) / kQuantum);
    return cycle < asked_ns.size() ? asked_ns[cycle] + (stream - cycle * kQuantum) * 1e9 / kRate : 1e300;
  };
  const auto tones = FindTones(out, kRate);
  ASSERT_EQ(tones.size(), outlasts ? 3u : 2u);
  for (std::size_t i = 0; i < tones.size(); ++i) {
    const Note& note = notes[outlasts ? i : (i == 0 ? 0 : 2)];
    const bool rest = outlasts && i == 1;
    EXPECT_NEAR(tones[i].frequency, static_cast<double>(kTimerClockHz) / note.divisor, 1e-4 * tones[i].frequency);
    // It starts in the first cycle asked for after its stamp, keeping its
    // length; its rest in the first after the graph went on, ending at its
    // time.
    const double start_ns = asked_at(tones[i].onset), end_ns = asked_at(tones[i].onset + tones[i].length);
    const std::int64_t from_ns = rest ? frozen_until : note.on_ns;
    EXPECT_GT(start_ns, from_ns - 1000) << "note " << i;
    EXPECT_LT(start_ns, from_ns + kCycleNs + kMs) << "note " << i << " started late";
    if (rest) {
      EXPECT_GE(end_ns, note.off_ns) << "note " << i;
      EXPECT_LT(end_ns, note.off_ns + kMs) << "note " << i << " ended late";
    } else {
      EXPECT_NEAR(tones[i].length, (note.off_ns - note.on_ns) * 1e-9 * kRate, 0.5) << "note " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CatchingUp, FrozenGraph,
                         ::testing::Values(Freeze{1100, 0}, Freeze{1100, 30}, Freeze{650, 0}, Freeze{650, 10}),
                         [](const auto& info) {
                           return "until_" + std::to_string(info.param.until_ms) + "_ms_a_burst_of_" +
                                  std::to_string(info.param.burst) + "_cycles";
                         });

}  // namespace
}  // namespace zodaruv
