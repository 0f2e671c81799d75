// The obvious speaker, for comparison: the divisor of the moment, a plain
// square wave from it, in whatever buffer SDL chooses, so that a change is
// heard from the start of the next buffer.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/backends/sdl_audio/sdl_audio_output.h"
#include "platform/backends/speaker/audio_source.h"

namespace zodaruv {

class NaiveSpeaker final : AudioSource {
 public:
  NaiveSpeaker();
  void Set(std::uint32_t divisor) { divisor_.store(divisor); }

 private:
  void Start(int sample_rate, int) override { rate_ = sample_rate; }
  void Fill(float* out, int frames, std::int64_t) override;

  std::atomic<std::uint32_t> divisor_{0};
  int rate_ = 48000;
  double phase_ = 0;
  SdlAudio audio_{false};
  std::unique_ptr<SdlAudioOutput> output_;
};

}  // namespace zodaruv
