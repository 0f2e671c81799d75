/*
 * Pure arithmetic that fits wanted scheduling values to the limits passed in, with no system
 * calls.
 */
#include "platform/backends/realtime/scheduling_choice.h"

#include <algorithm>

namespace zodaruv {

int KernelPriority(int wanted, std::uint64_t rtprio_limit) {
  if (rtprio_limit == 0 || rtprio_limit >= static_cast<std::uint64_t>(wanted)) return wanted;
  return static_cast<int>(rtprio_limit);
}

RtkitRequest PlanRtkitRequest(int wanted, std::int64_t max_priority, std::int64_t rttime_max_us,
                              std::uint64_t rttime_soft_us, std::uint64_t rttime_hard_us) {
  RtkitRequest request;
  if (max_priority < 1 || rttime_max_us < 1) return request;
  request.priority = static_cast<int>(std::min<std::int64_t>(wanted, max_priority));
  const auto most = static_cast<std::uint64_t>(rttime_max_us);
  // The hard limit is lowered first, then the soft one to fit under it: both unlimited with a
  // maximum of 200000 become 200000 each.
  request.rttime_hard_us = std::min(rttime_hard_us, most);
  request.rttime_soft_us = std::min(rttime_soft_us, request.rttime_hard_us);
  return request;
}

// Wanting -11, a minimum of -15 gives -11, -5 gives -5 and 0 gives 0.
int PlanRtkitNice(int wanted, std::int32_t min_nice) { return std::min(0, std::max(wanted, min_nice)); }

}  // namespace zodaruv
