// The page's one clock as the program sees it, and its waits: the rules,
// with the browser's clock and timer passed in, so they can be tried on a
// clock a test drives.
#pragma once

#include <functional>

namespace zodaruv {

class PageClock {
 public:
  // read: the browser's clock in ms. sleep: returns once at least that many
  // ms have passed, however much later the browser decides.
  PageClock(std::function<double()> read, std::function<void(double ms)> sleep);

  // The program's time now, in ms.
  double Now();
  // Returns at the clock's deadline ms from Now(), never before: on the
  // timer until a slack before it, then watching the clock.
  // then_first runs once the deadline is set, and is given it.
  void Wait(double ms, const std::function<void(double deadline_ms)>& then_first = {});
  // A moment of the program's own that is not a reading (a key arrived).
  void MarkNow();

  // Browser timers fire late, by milliseconds under load: the timer is
  // left this long before a deadline, plus twice the lateness seen lately,
  // plus a share of the wait. A long wait that ends a few ms late moves
  // every clock reading after it, and the calibration's coefficient with
  // it, to just under 1: a busy 40 ms at the end of 10 s costs little.
  static constexpr double kTimerSlackMs = 12;
  static constexpr double kSlackPerWaitMs = 0.004;
  // Far later than this is a stalled page (hidden, the machine asleep), not
  // a timer's lateness, and must not make every wait spin.
  static constexpr double kMostLatenessMs = 20;
  static constexpr double kLatenessDecay = 0.98;  // per wait
  // The PC ran the program's few statements between two of its moments (a
  // speaker change, a wait's start or end, a clock reading) in
  // microseconds; the page takes up to a fraction of a millisecond, on a
  // clock the browser coarsens to 0.1 ms unless the page is cross-origin
  // isolated. A reading this soon after the program's last moment is that
  // moment: a note's start, its wait and its end then lie where the program
  // put them, and the note lasts its wait to the sample.
  static constexpr double kProgramStepMs = 2;
  // A busy system or the browser can hold the page up between two of the
  // program's steps for longer than that. A wait that ends up to this late
  // still ended at its deadline for the program, and so does the first
  // reading after it; its next step counts from when the page ran again. A
  // wait begun up to this long after the program's last moment counts from
  // that moment, as the PC's statements between took microseconds. Later
  // than that, the program sees the time go by. On a machine loaded to
  // twice its cores the worker's answer came up to 60 ms late in front and
  // 140 ms hidden, well past the timer's slack: waits ended that late, and
  // the calibration gave 0.998-0.999 with every note 199 ms; loaded to four
  // and a half times, pages in front were held up to 2.9 s at a deadline
  // (0.972-0.987). A page held up for longer was not running at all (the
  // machine asleep), and the program may see that.
  static constexpr double kHeldUpMs = 5000;

  double TimerLatenessMs() const { return timer_late_ms_; }
  // How long after its deadline the last wait saw the clock past it.
  double LastWaitLateMs() const { return last_wait_late_ms_; }

 private:
  std::function<double()> read_;
  std::function<void(double)> sleep_;
  double moment_ms_ = -1e300;       // the program's last moment
  double moment_read_ms_ = -1e300;  // the browser's clock then
  bool waited_ = false;             // a wait ended on time, no reading since
  double timer_late_ms_ = 0;
  double last_wait_late_ms_ = 0;
};

}  // namespace zodaruv
