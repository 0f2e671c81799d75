// The PC speaker, driven by channel 2 of the 1,193,181 Hz timer.
#pragma once

#include <cstdint>

namespace zodaruv {

inline constexpr std::uint32_t kTimerClockHz = 1193181;

// Below 19 Hz nothing changes; otherwise a square wave of period
// kTimerClockHz div hz timer cycles sounds until ToneOff.
void ToneOn(std::uint16_t hz);
void ToneOff();

}  // namespace zodaruv
