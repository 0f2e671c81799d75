// The PC speaker on SDL2 audio: the tone synthesis fed changes stamped on
// the steady clock, rendered in SDL's audio callback.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/backends/sdl_audio/sdl_audio_output.h"
#include "platform/tone/tone_queue.h"
#include "platform/tone/tone_renderer.h"

namespace zodaruv {

class SdlSpeaker final : AudioSource {
 public:
  // Opens the audio device at once, so the first note is not late; with no
  // device the speaker is silent and says nothing.
  SdlSpeaker();
  // Divisor of the 1,193,181 Hz timer clock; 0 silences.
  void Set(std::uint32_t divisor);

 private:
  void Start(int sample_rate, int device_frames) override;
  void Fill(float* out, int frames, std::int64_t now_ns) override;

  ToneQueue queue_;
  std::unique_ptr<ToneRenderer> renderer_;
  SdlAudioOutput output_;  // last: closed before the renderer goes
};

}  // namespace zodaruv
