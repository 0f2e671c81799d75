#include "platform/backends/realtime/real_time_thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#include <chrono>

#include "platform/backends/realtime/rtkit_client.h"
#include "platform/backends/realtime/scheduling_choice.h"

namespace zodaruv {
namespace {

// All the service may cost the calling thread, the bus's handshake and the
// service's policy check included.
constexpr std::chrono::milliseconds kRtkitPatience{200};
// What the service lets a client's thread have as it ships, asked for when
// it publishes no figures.
constexpr std::int64_t kRtkitDefaultRttimeUs = 200'000;
// A sound server's own client threads ask this nice level when refused
// real time.
constexpr int kWantedNice = -11;

std::uint64_t LimitValue(rlim_t value) { return value == RLIM_INFINITY ? kNoLimit : value; }
rlim_t LimitOf(std::uint64_t value) { return value == kNoLimit ? RLIM_INFINITY : value; }

bool SetFifo(int priority) {
  sched_param param{};
  param.sched_priority = priority;
  return pthread_setschedparam(pthread_self(), SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0 ||
         pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

ThreadSchedulingResult AskRtkit(int priority) {
  RtkitClient rtkit(std::chrono::steady_clock::now() + kRtkitPatience);
  if (!rtkit.Connected()) return {};
  const auto process = static_cast<std::uint64_t>(getpid());
  const auto thread = static_cast<std::uint64_t>(gettid());
  rlimit rttime{};
  if (getrlimit(RLIMIT_RTTIME, &rttime) == 0) {
    const RtkitRequest request = PlanRtkitRequest(priority, rtkit.Property("MaxRealtimePriority").value_or(0),
                                                  rtkit.Property("RTTimeUSecMax").value_or(kRtkitDefaultRttimeUs),
                                                  LimitValue(rttime.rlim_cur), LimitValue(rttime.rlim_max));
    // The limit costs nothing to a thread that sleeps between its bursts;
    // one that spun for the whole of it would be stopped by SIGXCPU.
    const rlimit wanted{LimitOf(request.rttime_soft_us), LimitOf(request.rttime_hard_us)};
    if (request.priority > 0 && setrlimit(RLIMIT_RTTIME, &wanted) == 0 &&
        rtkit.MakeThreadRealtime(process, thread, static_cast<std::uint32_t>(request.priority)))
      return {ThreadScheduling::kRealTimeThroughRtkit, request.priority};
  }
  const int nice = PlanRtkitNice(kWantedNice, static_cast<std::int32_t>(rtkit.Property("MinNiceLevel").value_or(0)));
  if (nice < 0 && rtkit.MakeThreadHighPriority(process, thread, nice))
    return {ThreadScheduling::kNiceThroughRtkit, nice};
  return {};
}

}  // namespace

ThreadSchedulingResult MakeThreadRealTime(int priority) {
  rlimit rtprio{};
  const std::uint64_t limit = getrlimit(RLIMIT_RTPRIO, &rtprio) == 0 ? LimitValue(rtprio.rlim_cur) : 0;
  const int kernel_priority = KernelPriority(priority, limit);
  if (SetFifo(kernel_priority)) return {ThreadScheduling::kRealTime, kernel_priority};
  return AskRtkit(priority);
}

const char* ThreadSchedulingName(ThreadScheduling scheduling) {
  switch (scheduling) {
    case ThreadScheduling::kRealTime: return "real time (SCHED_FIFO)";
    case ThreadScheduling::kRealTimeThroughRtkit: return "real time through rtkit";
    case ThreadScheduling::kNiceThroughRtkit: return "nice level through rtkit";
    case ThreadScheduling::kUnchanged: break;
  }
  return "unchanged (SCHED_OTHER)";
}

}  // namespace zodaruv
