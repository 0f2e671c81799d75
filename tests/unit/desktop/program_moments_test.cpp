#include "platform/backends/desktop/program_moments.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zodaruv {
namespace {

constexpr std::int64_t kUs = 1'000;
constexpr std::int64_t kMs = 1'000'000;

// One of the program's steps as the host meets it, and the moment the rule
// must give it: a change's stamp, a wait's start (an end has none).
struct Step {
  enum Kind { kChange, kReading, kWait, kWaitEnd, kKeyWait } kind;
  std::int64_t now_ns;
  std::int64_t want_ns = 0;
  std::int64_t stopped_ns = 0;
};

struct Case {
  std::string name;
  std::vector<Step> steps;
};

class ProgramMomentsTest : public ::testing::TestWithParam<Case> {};

TEST_P(ProgramMomentsTest, EachStepTakesTheMomentItBelongsTo) {
  ProgramMoments moments;
  int n = 0;
  for (const Step& step : GetParam().steps) {
    ++n;
    switch (step.kind) {
      case Step::kChange:
        EXPECT_EQ(moments.Change(step.now_ns, step.stopped_ns), step.want_ns) << "step " << n << ", a change";
        break;
      case Step::kReading:
        EXPECT_EQ(moments.Reading(step.now_ns, step.stopped_ns), step.want_ns) << "step " << n << ", a reading";
        break;
      case Step::kWait:
        EXPECT_EQ(moments.WaitFrom(step.now_ns, step.stopped_ns), step.want_ns) << "step " << n << ", a wait";
        break;
      case Step::kWaitEnd: moments.WaitEnded(step.now_ns, step.stopped_ns); break;
      case Step::kKeyWait: moments.Forget(); break;
    }
  }
}

constexpr std::int64_t kNote = 200 * kMs;
constexpr std::int64_t kHeld = ProgramMoments::kHeldUpNs;
constexpr std::int64_t kWaitHeld = ProgramMoments::kWaitHeldUpNs;

INSTANTIATE_TEST_SUITE_P(
    Steps, ProgramMomentsTest,
    ::testing::Values(
        // The piano's note: the tone, the echo's writing, the wait, a late
        // wake-up, the stop. It sounds for exactly its wait, twice in a row.
        Case{"note",
             {{Step::kChange, 5 * kMs, 5 * kMs},
              {Step::kWait, 5 * kMs + 40 * kUs, 5 * kMs},
              {Step::kWaitEnd, 5 * kMs + kNote},
              {Step::kChange, 5 * kMs + kNote + 300 * kUs, 5 * kMs + kNote},
              {Step::kChange, 300 * kMs, 300 * kMs},
              {Step::kWait, 300 * kMs + 9 * kMs, 300 * kMs},
              {Step::kWaitEnd, 300 * kMs + kNote},
              {Step::kChange, 300 * kMs + kNote + 9 * kMs, 300 * kMs + kNote}}},
        // Held up longer than a few statements take: the time went by. A
        // loaded machine's hold-up between a change and a wait still counts
        // from the change.
        Case{"held_up",
             {{Step::kChange, 5 * kMs, 5 * kMs},
              {Step::kWait, 5 * kMs + kWaitHeld, 5 * kMs + kWaitHeld},
              {Step::kWaitEnd, 5 * kMs + kWaitHeld + kNote},
              {Step::kChange, 5 * kMs + kWaitHeld + kHeld + kNote, 5 * kMs + kWaitHeld + kHeld + kNote},
              {Step::kWait, 5 * kMs + kWaitHeld + kHeld + kNote + 11 * kMs, 5 * kMs + kWaitHeld + kHeld + kNote}}},
        // Stopped between (Ctrl+Z, however short): the user's time.
        Case{"stopped_between",
             {{Step::kChange, 5 * kMs, 5 * kMs, 0},
              {Step::kWait, 6 * kMs, 6 * kMs, 500 * kUs},
              {Step::kWaitEnd, 6 * kMs + kNote, 0, 500 * kUs},
              {Step::kChange, 7 * kMs + kNote, 7 * kMs + kNote, 800 * kUs}}},
        // The calibration's interval: a reading, the wait, a late wake-up, a
        // reading, the countdown's writing. Each interval reads its wait to
        // the nanosecond, and a wait without a reading before it counts from
        // its call.
        Case{"calibration",
             {{Step::kReading, 1 * kMs, 1 * kMs},
              {Step::kWait, 1 * kMs + 20 * kUs, 1 * kMs},
              {Step::kWaitEnd, 1 * kMs + 10'000 * kMs},
              {Step::kReading, 1 * kMs + 10'000 * kMs + 300 * kUs, 1 * kMs + 10'000 * kMs},
              {Step::kReading, 1 * kMs + 10'000 * kMs + 350 * kUs, 1 * kMs + 10'000 * kMs + 350 * kUs},
              {Step::kWait, 1 * kMs + 10'000 * kMs + 360 * kUs, 1 * kMs + 10'000 * kMs + 350 * kUs},
              {Step::kWaitEnd, 1 * kMs + 20'000 * kMs + 350 * kUs},
              {Step::kReading, 1 * kMs + 20'000 * kMs + 2 * kMs, 1 * kMs + 20'000 * kMs + 350 * kUs},
              {Step::kWait, 1 * kMs + 20'000 * kMs + 3 * kMs, 1 * kMs + 20'000 * kMs + 350 * kUs},
              {Step::kWaitEnd, 1 * kMs + 20'100 * kMs + 350 * kUs},
              {Step::kWait, 1 * kMs + 20'100 * kMs + 400 * kUs, 1 * kMs + 20'100 * kMs + 400 * kUs}}},
        // Changes in a row are as far apart as the program made them, and a
        // wait's end gives its moment to the one change right after it only.
        Case{"changes_in_a_row",
             {{Step::kChange, 5 * kMs, 5 * kMs},
              {Step::kChange, 5 * kMs + 30 * kUs, 5 * kMs + 30 * kUs},
              {Step::kWait, 6 * kMs, 5 * kMs + 30 * kUs},
              {Step::kWaitEnd, 5 * kMs + 30 * kUs + kNote},
              {Step::kChange, 6 * kMs + kNote, 5 * kMs + 30 * kUs + kNote},
              {Step::kChange, 6 * kMs + kNote + 20 * kUs, 6 * kMs + kNote + 20 * kUs}}},
        // A key wait between is the user's time, however short.
        Case{"key_wait_between",
             {{Step::kWaitEnd, 1 * kMs},
              {Step::kKeyWait, 1 * kMs},
              {Step::kChange, 1 * kMs + 100 * kUs, 1 * kMs + 100 * kUs},
              {Step::kKeyWait, 1 * kMs + 100 * kUs},
              {Step::kWait, 1 * kMs + 200 * kUs, 1 * kMs + 200 * kUs}}},
        // A wait shorter than the writing before it has ended when it begins:
        // the stop goes at its deadline, in the past but within the bound.
        Case{"wait_shorter_than_the_echo",
             {{Step::kChange, 5 * kMs, 5 * kMs},
              {Step::kWait, 8 * kMs, 5 * kMs},
              {Step::kWaitEnd, 6 * kMs},
              {Step::kChange, 8 * kMs + 10 * kUs, 6 * kMs}}},
        // Nothing before: the first change and wait are where they are.
        Case{"first_steps", {{Step::kChange, 0, 0}}}, Case{"first_wait", {{Step::kWait, 3 * kMs, 3 * kMs}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace zodaruv
