// Which runs of request sizes change what the speaker's lead covers: a server
// whose period is longer than the request it granted, steadily, grows it;
// the refills and stalls of a server that keeps to its request do not; the
// requests of a stream whose buffer was made smaller bring it back down.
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
  int covered;                  // afterwards
  std::vector<int> changed_at;  // indexes of the requests that changed it
  int shrank_before = -1;       // index of the request the buffer shrank before
};

std::vector<int> Repeat(int frames, int times, std::vector<int> after = {}) {
  std::vector<int> v(times, frames);
  v.insert(v.end(), after.begin(), after.end());
  return v;
}

class SteadyRequestRuns : public ::testing::TestWithParam<Case> {};

TEST_P(SteadyRequestRuns, ChangeOnlyOnARunOfRequests) {
  const Case& c = GetParam();
  SteadyRequest steady(c.granted);
  std::vector<int> changed_at;
  for (std::size_t i = 0; i < c.requests.size(); ++i) {
    if (static_cast<int>(i) == c.shrank_before) steady.BufferShrank();
    if (steady.Observe(c.requests[i])) changed_at.push_back(static_cast<int>(i));
  }
  EXPECT_EQ(steady.Covered(), c.covered);
  EXPECT_EQ(changed_at, c.changed_at);
}

// Requests in frames; PulseAudio keeps to 48, PipeWire's service may ask
// for its quantum.
INSTANTIATE_TEST_SUITE_P(
    Servers, SteadyRequestRuns,
    ::testing::Values(
        Case{"granted_size_only", 48, Repeat(48, 100), 48, {}},
        Case{"one_refill_after_the_start", 48, {144, 48, 48, 48, 96, 48}, 48, {}},
        Case{"stalls_on_a_busy_machine",
             48,
             {48, 96, 144, 48, 96, 48, 192, 96, 48, 96, 96, 96, 96, 96, 96, 96, 48},
             48,
             {}},
        Case{"a_longer_quantum", 64, Repeat(256, 20), 256, {SteadyRequest::kRun - 1}},
        Case{"a_longer_quantum_after_the_first_fill",
             256,
             Repeat(1024, 1, Repeat(1024, 10, {256, 1024})),
             1024,
             {SteadyRequest::kRun - 1}},
        Case{"the_smallest_of_the_run", 48, {256, 300, 256, 512, 256, 256, 256, 270}, 256, {7}},
        Case{"smaller_requests_never_shrink_it", 256, {64, 64, 64, 64, 64, 64, 64, 64, 64}, 256, {}},
        // A buffer doubled after an empty, and halved again after a quiet spell.
        Case{"back_to_the_granted_size_after_a_shrink", 48, Repeat(96, 10, Repeat(48, 10)), 48, {7, 17}, 10},
        Case{"the_largest_of_the_smaller_run", 48, Repeat(192, 10, {96, 48, 96, 96, 48, 48, 96, 48}), 96, {7, 17}, 10},
        Case{"a_refill_restarts_the_smaller_run",
             48,
             Repeat(96, 10, {48, 48, 48, 96, 48, 48, 48, 48, 48, 48, 48, 48}),
             48,
             {7, 21},
             10},
        Case{"never_below_the_granted_request", 48, Repeat(192, 10, Repeat(24, 10)), 48, {7, 17}, 10},
        Case{"no_shrink_without_a_smaller_buffer", 48, Repeat(96, 10, Repeat(48, 20)), 96, {7}},
        // PipeWire's quantum stays whatever our buffer does; once the
        // window after the shrink has passed, smaller requests do nothing.
        Case{"a_quantum_that_stays",
             64,
             Repeat(256, 10, Repeat(256, SteadyRequest::kShrinkWindow, Repeat(64, 10))),
             256,
             {7},
             10}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zodaruv
