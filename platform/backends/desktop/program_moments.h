// When the program's speaker changes and waits happen on the host clock. On
// the PC a change and the wait next to it were a few statements apart, some
// microseconds; here a terminal write or a late wake-up can lie between
// them. A change right after a wait is made at the wait's deadline, and a
// wait right after a change counts from the change, so a note lasts its
// wait to the sample. A reading of the clock is such a moment too: read
// right after a wait it gives the deadline, and a wait right after it counts
// from it, so each of the calibration's intervals measures its wait alone,
// not the wake-up and the writing around it. Time stopped in between
// (Ctrl+Z) is the user's, and undoes the rule.
#pragma once

#include <cstdint>

namespace zodaruv {

class ProgramMoments {
 public:
  // A change further than this after a wait's deadline: the program's
  // thread was held up for longer than a few statements take, and the
  // program sees the time go by. A change is then never stamped further in
  // the past than the recording allows.
  static constexpr std::int64_t kHeldUpNs = 10'000'000;
  // The same for a wait after a change, which stamps nothing: longer than
  // a loaded machine holds the thread up between the two (10.2 ms seen),
  // shorter than a note.
  static constexpr std::int64_t kWaitHeldUpNs = 100'000'000;

  // A speaker change made at host time `now_ns`, `stopped_ns` stopped so
  // far: the moment it is stamped with, never after now.
  std::int64_t Change(std::int64_t now_ns, std::int64_t stopped_ns);
  // The clock read at `now_ns`: the moment it reads, by the same rule.
  std::int64_t Reading(std::int64_t now_ns, std::int64_t stopped_ns) { return Change(now_ns, stopped_ns); }
  // A wait begun at `now_ns`: the moment it counts from, never after now.
  std::int64_t WaitFrom(std::int64_t now_ns, std::int64_t stopped_ns);
  // The wait ended at `deadline_ns` (stopped time in it included).
  void WaitEnded(std::int64_t deadline_ns, std::int64_t stopped_ns);
  // A key wait: the user's time, after which no change or wait is next to
  // the moment before.
  void Forget() { last_ = Last::kNone; }

 private:
  enum class Last { kNone, kChange, kWait };
  bool Near(std::int64_t now_ns, std::int64_t stopped_ns, std::int64_t held_up_ns) const;

  Last last_ = Last::kNone;
  std::int64_t at_ns_ = 0;       // the last moment
  std::int64_t stopped_ns_ = 0;  // stopped so far then
};

}  // namespace zodaruv
