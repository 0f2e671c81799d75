#include "platform/backends/sdl_audio/sdl_speaker.h"

#include <cstdlib>

#include "platform/backends/sdl_audio/quiet_audio_libraries.h"

namespace zodaruv {
namespace {

// A driver named in SDL's variable is the user's choice, SDL's PulseAudio
// driver too; only SDL's own pick gives way to the server's stream.
bool ServerWanted() {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  return driver == nullptr || *driver == '\0';
}

}  // namespace

SdlSpeaker::SdlSpeaker() {
  QuietAudioLibraries();
  AudioSource& source = *this;
  if (ServerWanted()) server_ = PulseAudioOutput::Connect(source);
  if (!server_) sdl_ = std::make_unique<SdlAudioOutput>(source);
}

SdlSpeaker::~SdlSpeaker() {
  server_.reset();
  sdl_.reset();
}

bool SdlSpeaker::Failed() const {
  return server_ ? server_->Failed() : sdl_->CurrentState() == SdlAudioOutput::State::kFailed;
}

void SdlSpeaker::Set(std::uint32_t divisor) {
  if (Failed()) return;
  // Stamped now; changes made while the device is still opening wait in the
  // queue and take effect as soon as it runs.
  queue_.Push({HostClockNs(), divisor});
  if (server_) server_->Wake();
}

void SdlSpeaker::Start(int sample_rate, int device_frames) {
  renderer_ = std::make_unique<ToneRenderer>(sample_rate, device_frames, queue_);
}

void SdlSpeaker::Fill(float* out, int frames, std::int64_t now_ns) {
  late_changes_.fetch_add(renderer_->Render(out, frames, now_ns).late, std::memory_order_relaxed);
}

bool SdlSpeaker::Idle() const { return renderer_->Idle(); }

void SdlSpeaker::Resume(std::int64_t now_ns) { renderer_->Resume(now_ns); }

void SdlSpeaker::CoverDeviceFrames(int device_frames) { renderer_->CoverDeviceFrames(device_frames); }

void SdlSpeaker::QueueAtServer(int queued_frames) { renderer_->QueueAtServer(queued_frames); }

Rewritten SdlSpeaker::Rewrite(std::int64_t now_ns) {
  RenderReport report;
  const Rewritten rewritten = renderer_->Rewrite(now_ns, report);
  late_changes_.fetch_add(report.late, std::memory_order_relaxed);
  return rewritten;
}

}  // namespace zodaruv
