#pragma once

#include <cstdint>

namespace zodaruv {

// RLIMIT_* values as the kernel spells "unlimited".
inline constexpr std::uint64_t kNoLimit = ~std::uint64_t{0};

// The SCHED_FIFO priority to ask of the kernel. An unprivileged thread may
// go no higher than RLIMIT_RTPRIO; with no such limit (0) only a privileged
// one gets anything, and then what it wanted.
int KernelPriority(int wanted, std::uint64_t rtprio_limit);

// What to ask the real-time service for, from the limits it publishes.
struct RtkitRequest {
  int priority = 0;  // 0: the service grants no real-time priority
  // RLIMIT_RTTIME to set first: the service refuses a process whose soft or
  // hard limit is above its maximum.
  std::uint64_t rttime_soft_us = kNoLimit;
  std::uint64_t rttime_hard_us = kNoLimit;
};
RtkitRequest PlanRtkitRequest(int wanted, std::int64_t max_priority, std::int64_t rttime_max_us,
                              std::uint64_t rttime_soft_us, std::uint64_t rttime_hard_us);

// The nice level to ask the service for when it grants no real time: no
// lower than its minimum; 0 where that gains nothing.
int PlanRtkitNice(int wanted, std::int32_t min_nice);

}  // namespace zodaruv
