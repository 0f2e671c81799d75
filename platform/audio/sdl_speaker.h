// The PC speaker on SDL2 audio.
#pragma once

#include <cstdint>
#include <memory>

namespace zodaruv {

class SdlSpeaker {
 public:
  // Opens the audio device once, so the first note is not late; with no
  // device the speaker is silent and says nothing.
  static std::unique_ptr<SdlSpeaker> Open();
  virtual ~SdlSpeaker() = default;
  // Divisor of the 1,193,181 Hz timer clock; 0 silences.
  virtual void Set(std::uint32_t divisor) = 0;
};

}  // namespace zodaruv
