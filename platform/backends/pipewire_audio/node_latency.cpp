/*
 * Parses a latency fraction strictly and rescales it to the stream's rate.
 */
#include "platform/backends/pipewire_audio/node_latency.h"

#include <cmath>
#include <cstdlib>

namespace zodaruv {

int QuantumFrames(const char* latency, int rate) {
  // The largest quantum PipeWire's graph runs at as it ships.
  constexpr double kMaxFrames = 8192;
  if (!latency) return 0;
  char* end = nullptr;
  const double frames = std::strtod(latency, &end);
  if (end == latency || *end != '/') return 0;
  const char* denominator = end + 1;
  const double per = std::strtod(denominator, &end);
  if (end == denominator || *end != '\0' || !(frames > 0) || !(per > 0)) return 0;
  // 256/48000 at a rate of 44100 is 235.2, so 235 frames.
  const double at_rate = std::round(frames * rate / per);
  // Negated so that NaN, from two infinite numbers, also gives 0.
  if (!(at_rate >= 1)) return 0;
  return static_cast<int>(std::fmin(at_rate, kMaxFrames));
}

}  // namespace zodaruv
