// SDL's audio: mono float at 48 kHz where it can, a buffer of about 5 ms,
// fed through SDL's callback. SDL's audio is started and its device opened
// on the speaker's thread, since either may wait on a sound server; the
// thread that talks to SDL for the window only sets the hints they read.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/backends/speaker/audio_output.h"

namespace zodaruv {

class SdlAudioOutput final : public AudioOutput {
 public:
  static constexpr int kWantedRate = 48000;
  static constexpr int kWantedFrames = 256;

  ~SdlAudioOutput() override;
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  // The device went away (its card unplugged, its server gone).
  bool Failed() const override;

 private:
  friend class SdlAudio;
  SdlAudioOutput(AudioSource& source, std::uint32_t device) : source_(source), device_(device) {}
  static void Callback(void* self, std::uint8_t* stream, int bytes);

  AudioSource& source_;
  std::uint32_t device_;
};

class SdlAudio {
 public:
  // On the thread that talks to SDL, before the speaker's thread starts:
  // the hints SDL's audio reads, nothing that waits. With `skip_servers`,
  // SDL's own drivers for the sound servers are left out: the speaker
  // reaches those servers itself, and SDL's would connect again to one
  // found not answering, with a far longer timeout. A driver the user names
  // in SDL_AUDIODRIVER is taken as it is. One at a time in a process: SDL's
  // audio driver is the process's, and its end ends it.
  explicit SdlAudio(bool skip_servers);
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // The default device, `frames` asked for (rounded up to a power of two;
  // 0: SDL's own choice), playing `source`, which must outlive it; null
  // where there is none. SDL's audio starts at the first call, or at the
  // next one while no driver would.
  // On one thread at a time, with nothing else of SDL's audio beside it.
  std::unique_ptr<SdlAudioOutput> Open(AudioSource& source, int frames = SdlAudioOutput::kWantedFrames);
};

}  // namespace zodaruv
