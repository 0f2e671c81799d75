#include "platform/backends/sdl_audio/sdl_speaker.h"

namespace zodaruv {

SdlSpeaker::SdlSpeaker() : output_(*this) {}

void SdlSpeaker::Set(std::uint32_t divisor) {
  if (output_.CurrentState() == SdlAudioOutput::State::kFailed) return;
  // Stamped now; changes made while the device is still opening wait in the
  // queue and take effect as soon as it runs.
  queue_.Push({HostClockNs(), divisor});
}

void SdlSpeaker::Start(int sample_rate, int device_frames) {
  renderer_ = std::make_unique<ToneRenderer>(sample_rate, device_frames, queue_);
}

void SdlSpeaker::Fill(float* out, int frames, std::int64_t now_ns) { renderer_->Render(out, frames, now_ns); }

}  // namespace zodaruv
