// The page's waits and moments on a browser clock the test drives: coarse
// readings, timers that fire late, a page that stalls.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "platform/backends/web/page_clock.h"

namespace zodaruv {
namespace {

// The browser: its clock reads in steps of 0.1 ms, each reading costs a
// few microseconds, each timer fires late by the next of `lateness`.
struct FakeBrowser {
  double now = 1000.0;
  std::deque<double> lateness;
  int sleeps = 0;
  double Read() {
    now += 0.003;
    return std::floor(now / 0.1) * 0.1;
  }
  void Sleep(double ms) {
    ++sleeps;
    double late = 0.5;
    if (!lateness.empty()) {
      late = lateness.front();
      lateness.pop_front();
    }
    now += ms + late;
  }
  PageClock Clock() {
    return PageClock([this] { return Read(); }, [this](double ms) { Sleep(ms); });
  }
};

TEST(PageClockTest, WaitsEndOnTheirDeadlineAndNeverBefore) {
  struct Case {
    const char* what;
    double lateness;
    double most_over;  // ms past the deadline the wait may end
  };
  const Case cases[] = {
      {"timer on time", 0, 0.11},
      {"timer 5 ms late", 5, 0.11},
      {"timer 11 ms late, within the slack", 11, 0.11},
      {"timer 35 ms late, within a long wait's share", 35, 0.11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeBrowser browser;
    browser.lateness.assign(10, c.lateness);
    PageClock clock = browser.Clock();
    const double start = browser.now;
    clock.Wait(10000);
    EXPECT_GE(browser.now, start + 10000 - 0.1);
    EXPECT_LE(browser.now, start + 10000 + c.most_over);
    EXPECT_GE(browser.sleeps, 1) << "the wait slept on the timer";
  }
}

TEST(PageClockTest, LateTimersWidenTheSlackAndAStalledPageDoesNotSpinEveryWait) {
  FakeBrowser browser;
  PageClock clock = browser.Clock();
  // 30 ms late: past the slack, the first wait ends late...
  browser.lateness = {30};
  double start = browser.now;
  clock.Wait(200);
  EXPECT_GT(browser.now - start, 210);
  // ...and the next ones leave the timer earlier, so they end on time.
  browser.lateness = {19, 19, 19};
  start = browser.now;
  clock.Wait(200);
  EXPECT_LE(browser.now - start, 200.11);

  // A page stalled for a second is not a timer's lateness.
  browser.lateness = {1000};
  clock.Wait(200);
  EXPECT_LE(clock.TimerLatenessMs(), PageClock::kMostLatenessMs);
  // The slack comes down again as waits pass on time.
  for (int i = 0; i < 200; ++i) clock.Wait(50);
  EXPECT_LT(clock.TimerLatenessMs(), 1.0);
}

TEST(PageClockTest, ANoteLastsItsWaitExactlyOnACoarseClock) {
  FakeBrowser browser;
  PageClock clock = browser.Clock();
  for (double between : {0.0, 0.05, 0.4, 1.5}) {
    SCOPED_TRACE(between);
    browser.now += 500;             // the next key comes later
    const double on = clock.Now();  // speaker on
    browser.now += between;         // the program's statements before its wait
    clock.Wait(199);
    browser.now += between;  // and before the speaker goes off
    const double off = clock.Now();
    EXPECT_DOUBLE_EQ(off - on, 199);
  }
}

TEST(PageClockTest, APageHeldUpAtTheDeadlineEndsTheWaitThereUnlessItWasLate) {
  struct Case {
    const char* what;
    double held_ms;
    bool at_deadline;
  };
  const Case cases[] = {
      {"held 3 ms", 3, true},
      {"held 60 ms, as a loaded machine holds a page in front", 60, true},
      {"held 250 ms, as it holds a hidden one", 250, true},
      {"held 2.9 s, as a machine loaded four times over held one", 2900, true},
      {"held 6 s: late", 6000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The clock jumps by held_ms at the first reading past 1 ms before the
    // deadline, as if the system took the page away in the wait's last spin.
    double now = 1000, held = 0;
    const double deadline = 1000 + 500;
    PageClock clock(
        [&] {
          now += 0.003;
          if (held == 0 && now > deadline - 1) now += held = c.held_ms;
          return now;
        },
        [&](double ms) { now += ms + 0.5; });
    clock.Wait(500);
    const double after = clock.Now();
    if (c.at_deadline)
      EXPECT_NEAR(after, deadline, 0.01);
    else
      EXPECT_GT(after, deadline + c.held_ms - 2);
    // The program's next step after that counts from when the page ran again.
    now += 2.5;
    EXPECT_NEAR(clock.Now(), now, 0.01);
  }
}

TEST(PageClockTest, APageTakenAwayRightAfterAWaitStillMeasuresTheWait) {
  // The calibration's loop: a reading, a 10 s wait, a reading, a line
  // written; the system takes the page away between the wait's end and the
  // reading after it, as it does a preempted thread.
  for (const double taken : {0.0, 3.0, 20.0, 60.0, 250.0}) {
    SCOPED_TRACE(taken);
    FakeBrowser browser;
    PageClock clock = browser.Clock();
    for (int interval = 0; interval < 10; ++interval) {
      const double start = clock.Now();
      clock.Wait(10000);
      browser.now += taken;
      const double end = clock.Now();
      EXPECT_DOUBLE_EQ(end - start, 10000) << "interval " << interval;
      browser.now += 0.3;  // the line written
    }
  }
  // Taken away for longer, the program sees the time go by.
  FakeBrowser browser;
  PageClock clock = browser.Clock();
  const double start = clock.Now();
  clock.Wait(1000);
  browser.now += 6000;
  EXPECT_NEAR(clock.Now() - start, 7000, 0.11);
}

TEST(PageClockTest, TheCalibrationKeepsItsIntervalsWhenTheTimerAnswersPastItsSlack) {
  // The calibration's loop as the page runs it, with every timer answering
  // this late: a loaded machine's worker answers reached the page up to
  // 60 ms late in front and 140 ms hidden, past the slack the timer leaves
  // before a 10 s deadline.
  for (const double late : {0.0, 60.0, 140.0, 2900.0}) {
    SCOPED_TRACE(late);
    FakeBrowser browser;
    browser.lateness.assign(100, late);
    PageClock clock = browser.Clock();
    for (int interval = 0; interval < 10; ++interval) {
      const double start = clock.Now();
      clock.Wait(10000);
      EXPECT_GE(browser.now, start + 10000) << "never before the deadline";
      const double end = clock.Now();
      EXPECT_DOUBLE_EQ(end - start, 10000) << "interval " << interval;
      browser.now += 0.3;  // the line written
    }
  }
}

TEST(PageClockTest, AWaitBegunSoonAfterTheProgramsLastMomentCountsFromIt) {
  for (const double held : {0.5, 40.0, 2900.0, 6000.0}) {
    SCOPED_TRACE(held);
    FakeBrowser browser;
    PageClock clock = browser.Clock();
    const double stamp = clock.Now();  // the calibration's reading, or a note's start
    browser.now += held;               // the page held up before the wait
    clock.Wait(1000);
    const double end = clock.Now();
    if (held <= PageClock::kHeldUpMs)
      EXPECT_DOUBLE_EQ(end - stamp, 1000);
    else
      EXPECT_NEAR(end - stamp, 1000 + held, 0.11);
  }
}

TEST(PageClockTest, ReadingsApartAreMomentsApart) {
  FakeBrowser browser;
  PageClock clock = browser.Clock();
  const double first = clock.Now();
  browser.now += 2.5;
  const double second = clock.Now();
  EXPECT_NEAR(second - first, 2.5, 0.11);
  // A key's arrival is a moment of its own: a wait after it counts from it.
  browser.now += 0.5;
  clock.MarkNow();
  const double key = browser.now;
  clock.Wait(100);
  EXPECT_NEAR(browser.now, key + 100, 0.11);
}

}  // namespace
}  // namespace zodaruv
