// Which runs of request sizes grow what the speaker's lead covers: a server
// whose period is longer than the request it granted, steadily, does; the
// refills and stalls of a server that keeps to its request do not.
#include "platform/backends/pulse_audio/steady_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zodaruv {
namespace {

struct Case {
  std::string name;
  int granted;
  std::vector<int> requests;
  int covered;   // afterwards
  int grown_at;  // index of the request that grew it, -1 for none
};

std::vector<int> Repeat(int frames, int times, std::vector<int> after = {}) {
  std::vector<int> v(times, frames);
  v.insert(v.end(), after.begin(), after.end());
  return v;
}

class SteadyRequestRuns : public ::testing::TestWithParam<Case> {};

TEST_P(SteadyRequestRuns, GrowOnlyOnARunOfLargerRequests) {
  const Case& c = GetParam();
  SteadyRequest steady(c.granted);
  int grown_at = -1;
  for (std::size_t i = 0; i < c.requests.size(); ++i)
    if (steady.Observe(c.requests[i])) {
      EXPECT_EQ(grown_at, -1) << "grew twice";
      grown_at = static_cast<int>(i);
    }
  EXPECT_EQ(steady.Covered(), c.covered);
  EXPECT_EQ(grown_at, c.grown_at);
}

// Requests in frames; PulseAudio keeps to 48, PipeWire's service may ask
// for its quantum.
INSTANTIATE_TEST_SUITE_P(
    Servers, SteadyRequestRuns,
    ::testing::Values(Case{"granted_size_only", 48, Repeat(48, 100), 48, -1},
                      Case{"one_refill_after_the_start", 48, {144, 48, 48, 48, 96, 48}, 48, -1},
                      Case{"stalls_on_a_busy_machine",
                           48,
                           {48, 96, 144, 48, 96, 48, 192, 96, 48, 96, 96, 96, 96, 96, 96, 96, 48},
                           48,
                           -1},
                      Case{"a_longer_quantum", 64, Repeat(256, 20), 256, SteadyRequest::kRun - 1},
                      Case{"a_longer_quantum_after_the_first_fill", 256, Repeat(1024, 1, Repeat(1024, 10, {256, 1024})),
                           1024, SteadyRequest::kRun - 1},
                      Case{"the_smallest_of_the_run", 48, {256, 300, 256, 512, 256, 256, 256, 270}, 256, 7},
                      Case{"smaller_requests_never_shrink_it", 256, {64, 64, 64, 64, 64, 64, 64, 64, 64}, 256, -1}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zodaruv
