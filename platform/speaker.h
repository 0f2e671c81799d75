// The PC speaker, driven by channel 2 of the 1,193,181 Hz timer.
#pragma once

#include <cstdint>

namespace zodaruv {

inline constexpr std::uint32_t kTimerClockHz = 1193181;

// The speaker set to a divisor of the timer clock at a moment of the host's
// steady clock (a virtual one on the headless host).
struct ToneChange {
  std::int64_t at_ns;
  std::uint32_t divisor;  // 0: silence
  double AtMs() const { return static_cast<double>(at_ns) / 1e6; }
  bool On() const { return divisor != 0; }
  double Frequency() const { return divisor ? double(kTimerClockHz) / divisor : 0.0; }
};

// Below 19 Hz nothing changes; otherwise a square wave of period
// kTimerClockHz div hz timer cycles sounds until ToneOff.
void ToneOn(std::uint16_t hz);
void ToneOff();

}  // namespace zodaruv
