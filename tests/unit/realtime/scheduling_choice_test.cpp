/*
 * Checks with plain numbers how a wanted priority or nice value is fitted to the limits that a
 * process or the rtkit service sets. The inputs are passed in as arguments and only the returned
 * values are compared. The first two tests walk tables of cases, the last compares single results.
 */
#include "platform/backends/realtime/scheduling_choice.h"

#include <gtest/gtest.h>

namespace zodaruv {
namespace {

TEST(SchedulingChoice, KernelPriorityKeepsWithinTheRealTimeLimit) {
  struct Case {
    int wanted;
    std::uint64_t limit;
    int expected;
  };
  const Case cases[] = {
      {10, 0, 10},         // no limit: only privilege decides, at the priority wanted
      {10, 5, 5},          // a lower limit caps it
      {10, 10, 10},        //
      {10, 99, 10},        // a higher one lets it be
      {10, kNoLimit, 10},  //
      {10, 1, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KernelPriority(c.wanted, c.limit), c.expected) << c.wanted << " under " << c.limit;
}

TEST(SchedulingChoice, RtkitRequestKeepsToTheServicesLimits) {
  struct Case {
    const char* what;
    int wanted;
    std::int64_t max_priority, rttime_max_us;
    std::uint64_t soft, hard;
    RtkitRequest expected;
  };
  // Each limit ends as the smallest that applies: with a service maximum of 200'000 and a hard
  // limit of 100'000, an unlimited soft limit comes down to 100'000 too. When the service grants
  // no priority or no time, the plan is priority 0 with both limits at kNoLimit.
  const Case cases[] = {
      {"stock service, unlimited process", 10, 20, 200'000, kNoLimit, kNoLimit, {10, 200'000, 200'000}},
      {"priority capped by the service", 30, 20, 200'000, kNoLimit, kNoLimit, {20, 200'000, 200'000}},
      {"a lower soft limit kept", 10, 20, 200'000, 50'000, kNoLimit, {10, 50'000, 200'000}},
      {"a lower hard limit kept, soft under it", 10, 20, 200'000, kNoLimit, 100'000, {10, 100'000, 100'000}},
      {"service grants no real time", 10, 0, 200'000, kNoLimit, kNoLimit, {0, kNoLimit, kNoLimit}},
      {"service with no time to grant", 10, 20, 0, kNoLimit, kNoLimit, {0, kNoLimit, kNoLimit}},
  };
  for (const Case& c : cases) {
    const RtkitRequest got = PlanRtkitRequest(c.wanted, c.max_priority, c.rttime_max_us, c.soft, c.hard);
    EXPECT_EQ(got.priority, c.expected.priority) << c.what;
    EXPECT_EQ(got.rttime_soft_us, c.expected.rttime_soft_us) << c.what;
    EXPECT_EQ(got.rttime_hard_us, c.expected.rttime_hard_us) << c.what;
  }
}

TEST(SchedulingChoice, RtkitNiceNoLowerThanTheServicesMinimum) {
  // A lower nice value is the stronger one, so the result is the higher of the two, but not above
  // 0: a minimum of 5 still gives 0.
  EXPECT_EQ(PlanRtkitNice(-11, -15), -11);
  EXPECT_EQ(PlanRtkitNice(-11, -5), -5);
  EXPECT_EQ(PlanRtkitNice(-11, 0), 0);  // nothing to gain
  EXPECT_EQ(PlanRtkitNice(-11, 5), 0);
}

}  // namespace
}  // namespace zodaruv
