// The speed calibration: times the console's wait against the clock.
#pragma once

#include <cstdint>

namespace zodaruv {

// Nominal over measured duration of the calibration's waits; 0 until set.
extern double SpeedCoef;

// The time of day in hundredths of a second since midnight.
std::int32_t ClockStamp();

void CalibrateSpeed();

}  // namespace zodaruv
