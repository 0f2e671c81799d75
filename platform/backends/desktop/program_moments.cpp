#include "platform/backends/desktop/program_moments.h"

namespace zodaruv {

bool ProgramMoments::Near(std::int64_t now_ns, std::int64_t stopped_ns, std::int64_t held_up_ns) const {
  return stopped_ns == stopped_ns_ && at_ns_ <= now_ns && now_ns - at_ns_ < held_up_ns;
}

std::int64_t ProgramMoments::Change(std::int64_t now_ns, std::int64_t stopped_ns) {
  // Only a wait's end moves a change: two changes in a row are as far apart
  // as the program made them.
  const std::int64_t at = last_ == Last::kWait && Near(now_ns, stopped_ns, kHeldUpNs) ? at_ns_ : now_ns;
  last_ = Last::kChange;
  at_ns_ = at;
  stopped_ns_ = stopped_ns;
  return at;
}

std::int64_t ProgramMoments::WaitFrom(std::int64_t now_ns, std::int64_t stopped_ns) {
  // Waits in a row each count from their call, as the calibration's do.
  const std::int64_t from = last_ == Last::kChange && Near(now_ns, stopped_ns, kWaitHeldUpNs) ? at_ns_ : now_ns;
  last_ = Last::kNone;
  return from;
}

void ProgramMoments::WaitEnded(std::int64_t deadline_ns, std::int64_t stopped_ns) {
  last_ = Last::kWait;
  at_ns_ = deadline_ns;
  stopped_ns_ = stopped_ns;
}

}  // namespace zodaruv
