// The PC speaker: the tone synthesis fed changes stamped on the steady
// clock, rendered on the output's thread. The output is the sound server's
// own stream where a PulseAudio server answers and SDL_AUDIODRIVER names no
// driver; otherwise SDL2's audio.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/backends/pulse_audio/pulse_audio_output.h"
#include "platform/backends/sdl_audio/sdl_audio_output.h"
#include "platform/tone/tone_queue.h"
#include "platform/tone/tone_renderer.h"

namespace zodaruv {

class SdlSpeaker final : AudioSource {
 public:
  // Opens the audio device at once, so the first note is not late; with no
  // device the speaker is silent and says nothing.
  SdlSpeaker();
  ~SdlSpeaker() override;
  // Divisor of the 1,193,181 Hz timer clock; 0 silences.
  void Set(std::uint32_t divisor);
  // The sound server's stream, if the speaker plays on one; for figures.
  const PulseAudioOutput* ServerStream() const { return server_.get(); }
  // For figures: changes that came after their place in the stream.
  int LateChanges() const { return late_changes_.load(std::memory_order_relaxed); }

 private:
  void Start(int sample_rate, int device_frames) override;
  void Fill(float* out, int frames, std::int64_t now_ns) override;
  bool Idle() const override;
  void Resume(std::int64_t now_ns) override;
  void CoverDeviceFrames(int device_frames) override;
  void QueueAtServer(int queued_frames) override;
  Rewritten Rewrite(std::int64_t now_ns) override;
  bool Failed() const;

  ToneQueue queue_;
  std::unique_ptr<ToneRenderer> renderer_;
  std::atomic<int> late_changes_{0};
  // Closed before the renderer goes.
  std::unique_ptr<PulseAudioOutput> server_;
  std::unique_ptr<SdlAudioOutput> sdl_;
};

}  // namespace zodaruv
