#include "platform/backends/sdl_audio/sdl_audio_output.h"

#include <SDL.h>

#include "platform/backends/sdl_audio/quiet_audio_libraries.h"
#include "platform/tone/stream_clock.h"

namespace zodaruv {

SdlAudioOutput::SdlAudioOutput(AudioSource& source, int frames) : source_(source), frames_(frames) {
  QuietAudioLibraries();
  // The terminal handles the signals.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The subsystem is set up here on the caller's thread, since SDL's
  // initialisation is not safe against the window's on the main thread; it
  // is quick. Opening the device, which may wait on a sound server, is not.
  subsystem_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (!subsystem_) {
    state_.store(State::kFailed, std::memory_order_release);
    return;
  }
  opener_ = std::thread([this] {
    OpenDevice();
    // SDL frees its per-thread state only for threads it made itself.
    SDL_TLSCleanup();
  });
}

SdlAudioOutput::~SdlAudioOutput() {
  if (opener_.joinable()) opener_.join();
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioOutput::OpenDevice() {
  SDL_AudioSpec wanted{};
  wanted.freq = kWantedRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 1;
  wanted.samples = static_cast<std::uint16_t>(frames_);
  wanted.callback = &SdlAudioOutput::Callback;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  // Rate and buffer as the device prefers; format and channels are converted
  // by SDL if need be, so the callback always writes mono float.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (device_ == 0) {
    state_.store(State::kFailed, std::memory_order_release);
    return;
  }
  source_.Start(obtained.freq, obtained.samples);
  state_.store(State::kRunning, std::memory_order_release);
  // A device that goes away later keeps calling back with its output
  // discarded, so nothing else is needed for it.
  SDL_PauseAudioDevice(device_, 0);
}

void SdlAudioOutput::Callback(void* self, std::uint8_t* stream, int bytes) {
  const std::int64_t now = HostClockNs();
  static_cast<SdlAudioOutput*>(self)->source_.Fill(reinterpret_cast<float*>(stream),
                                                   bytes / static_cast<int>(sizeof(float)), now);
}

}  // namespace zodaruv
