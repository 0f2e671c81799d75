#include "calibration/calibrate.h"

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/program_end.h"

namespace zodaruv {

double SpeedCoef = 0;

namespace {
constexpr int kIntervals = 10;
constexpr std::uint16_t kWaitMs = 10000;
constexpr std::int32_t kNominalMeasured = 1000;  // hundredths in one wait
constexpr std::int32_t kDay = 8'640'000;         // hundredths in a day

void Report() {
  WriteLine();
  SetTextColor(1);
  WriteLine("        gg, man :)!");
  WriteLine();
  SetTextColor(4);
  WriteLine(" Rerada's koef. on your PC =       ", RealField{SpeedCoef, 10, 3});
  WriteLine();
  WriteLine();
  SetTextColor(14);
  WriteLine(" Koefficient Rerada-a = it's:");
  SetTextColor(15);
  WriteLine("How does your PC faster then 'PC-Duzado' =)");
  SetTextColor(7);
  for (int row = 18; row <= 22; ++row) WriteLine();
  Write("Press any key to continue...");
}
}  // namespace

std::int32_t ClockStamp() {
  const TimeOfDay t = ReadClock();
  return t.hours * 360000 + t.minutes * 6000 + t.seconds * 100 + t.hundredths;
}

void CalibrateSpeed() {
  SetTextColor(7);
  // Kept wide: a long wait must give a small coefficient, not a wrapped one.
  std::int64_t total = 0;
  int interval = 0;
  while (interval < kIntervals) {
    const std::int32_t start = ClockStamp();
    DelayMs(kWaitMs);
    const std::int32_t end = ClockStamp();
    // Past midnight the clock starts again from 0: the true length is a day more.
    const std::int32_t measured = end >= start ? end - start : end - start + kDay;
    WriteLine("please  wait...", kIntervals - interval);
    total += measured;
    ++interval;
  }
  if (total == 0) RunTimeError(200);
  SpeedCoef = static_cast<double>(kNominalMeasured * interval) / static_cast<double>(total);
  Report();
  ReadChar();
}

}  // namespace zodaruv
