/*
 * Computes a square wave on request from the latest divisor, read once per buffer; zero means
 * silence.
 */
#include "bench/audio/naive_speaker.h"

#include <cmath>

#include "platform/speaker.h"

namespace zodaruv {

// Relies on output_ being declared last: the other members are ready before Open receives this
// object.
NaiveSpeaker::NaiveSpeaker() : output_(audio_.Open(*this, 0)) {}

void NaiveSpeaker::Fill(float* out, int frames, std::int64_t) {
  const std::uint32_t divisor = divisor_.load();
  const double hz = divisor ? static_cast<double>(kTimerClockHz) / divisor : 0;
  for (int i = 0; i < frames; ++i) {
    if (!divisor) {
      out[i] = 0;
      continue;
    }
    phase_ = std::fmod(phase_ + hz / rate_, 1.0);
    out[i] = phase_ < 0.5 ? 0.25f : -0.25f;
  }
}

}  // namespace zodaruv
