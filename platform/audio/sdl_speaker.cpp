#include "platform/audio/sdl_speaker.h"

#include <memory>

#include "platform/audio/sdl_audio_output.h"
#include "platform/audio/tone_renderer.h"

namespace zodaruv {
namespace {

class AudioSpeaker final : public SdlSpeaker, AudioSource {
 public:
  AudioSpeaker() : output_(*this) {}

  void Set(std::uint32_t divisor) override {
    if (output_.CurrentState() == SdlAudioOutput::State::kFailed) return;
    // Stamped now; changes made while the device is still opening wait in the
    // queue and take effect as soon as it runs.
    queue_.Push({HostClockNs(), divisor});
  }

 private:
  void Start(int sample_rate, int device_frames) override {
    renderer_ = std::make_unique<ToneRenderer>(sample_rate, device_frames, queue_);
  }
  void Fill(float* out, int frames, std::int64_t now_ns) override { renderer_->Render(out, frames, now_ns); }

  ToneQueue queue_;
  std::unique_ptr<ToneRenderer> renderer_;
  SdlAudioOutput output_;  // last: closed before the renderer goes
};

}  // namespace

std::unique_ptr<SdlSpeaker> SdlSpeaker::Open() { return std::make_unique<AudioSpeaker>(); }

}  // namespace zodaruv
