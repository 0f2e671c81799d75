#include "platform/speaker.h"

#include "platform/host.h"

namespace zodaruv {

void ToneOn(std::uint16_t hz) {
  if (hz < 19) return;  // the divisor would not fit the timer's 16 bits
  TheHost().SetSpeaker(kTimerClockHz / hz);
}

void ToneOff() { TheHost().SetSpeaker(0); }

}  // namespace zodaruv
