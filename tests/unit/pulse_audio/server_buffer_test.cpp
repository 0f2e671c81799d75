/*
 * Drives ServerBuffer with scripted times and checks the size it picks: running empty doubles the
 * buffer up to the largest size, and a quiet spell of kQuietNs halves it again down to the
 * smallest. One parameterised test replays each named list of events on a fresh buffer. Every time
 * is passed in, so no test has to wait, and the events must be listed in order of time.
 */
#include "platform/backends/pulse_audio/server_buffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace zodaruv {
namespace {

constexpr std::int64_t kS = 1'000'000'000;
constexpr std::int64_t kQuiet = ServerBuffer::kQuietNs;

struct Event {
  std::int64_t at_ns;
  bool ran_empty;  // otherwise: played on
  int frames_after;
};

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct Case {
  const char* name;
  std::vector<Event> events;
  int starting_frames = 144;
};

class ServerBufferTest : public testing::TestWithParam<Case> {};

TEST_P(ServerBufferTest, FollowsWhatTheServerKeepsUpWith) {
  // The smallest size is 144 and the largest 1152, which allows the steps 144, 288, 576 and 1152.
  ServerBuffer buffer(144, 1152, GetParam().starting_frames);
  ASSERT_EQ(buffer.Frames(), GetParam().starting_frames);
  for (const Event& e : GetParam().events) {
    const int before = buffer.Frames();
    const bool changed = e.ran_empty ? buffer.RanEmpty(e.at_ns) : buffer.PlayedOn(e.at_ns);
    EXPECT_EQ(buffer.Frames(), e.frames_after) << "at " << e.at_ns / 1e9 << " s";
    // The return value must say whether the size changed: an empty at 1152 cannot grow it and has
    // to return false.
    EXPECT_EQ(changed, before != e.frames_after) << "at " << e.at_ns / 1e9 << " s";
  }
}

// The events at kQuiet - 1 and kQuiet pin the limit: the size halves exactly when the spell is
// complete. Empties at 1.00, 1.01 and 1.03 s count as one stall and grow the buffer once. An empty
// 5 s after a shrink keeps the size at 288 even ten spells on, while one that comes more than a
// whole spell after the shrink is forgiven, and 144 is tried again.
INSTANTIATE_TEST_SUITE_P(
    Runs, ServerBufferTest,
    testing::Values(
        Case{"SteadyServerKeepsTheSmallest", {{0, false, 144}, {10 * kQuiet, false, 144}}},
        Case{"GrowsOnEachEmptyUpToTheLargest",
             {{1 * kS, true, 288}, {2 * kS, true, 576}, {3 * kS, true, 1152}, {4 * kS, true, 1152}}},
        Case{"StartsAboveTheSmallestAndHalvesAfterAQuietSpell",
             {{0, false, 288}, {kQuiet - 1, false, 288}, {kQuiet, false, 144}, {3 * kQuiet, false, 144}},
             288},
        Case{"AStartThatRunsEmptyGrowsFromThere", {{kS, true, 576}, {kS + kQuiet, false, 288}}, 288},
        Case{"EmptiesOfOneStallGrowItOnce",
             {{1 * kS, true, 288},
              {1 * kS + 10'000'000, true, 288},
              {1 * kS + 30'000'000, true, 288},
              {1 * kS + 30'000'000 + ServerBuffer::kSettleNs, true, 576}}},
        Case{"OneHiccupIsGivenBackAfterAQuietSpell",
             {{0, false, 144}, {1 * kS, true, 288}, {1 * kS + kQuiet - 1, false, 288}, {1 * kS + kQuiet, false, 144}}},
        Case{"HalvesOneStepPerQuietSpell",
             {{0, true, 288},
              {kS, true, 576},
              {kS + kQuiet - 1, false, 576},
              {kS + kQuiet, false, 288},
              {kS + 2 * kQuiet, false, 144},
              {5 * kQuiet, false, 144}}},
        Case{"ASizeThatRunsEmptyAgainSoonIsNotTriedAgain",
             {{0, true, 288},
              {kQuiet, false, 144},
              {kQuiet + 5 * kS, true, 288},
              {3 * kQuiet, false, 288},
              {10 * kQuiet, false, 288}}},
        Case{"EmptyLongAfterAShrinkIsAHiccupAgain",
             {{0, true, 288},
              {kQuiet, false, 144},
              {2 * kQuiet, false, 144},
              {2 * kQuiet + kS, true, 288},
              {3 * kQuiet + kS, false, 144}}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zodaruv
