#include "platform/backends/sdl_audio/sdl_audio_output.h"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "platform/backends/sdl_audio/quiet_audio_libraries.h"
#include "platform/tone/stream_clock.h"

namespace zodaruv {
namespace {

// SDL's own order of drivers, less those for the sound servers.
constexpr const char* kDriversBesideServers = "alsa,jack,sndio,dsp";

bool UserNamedDriver() {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  return driver != nullptr && *driver != '\0';
}

// SDL wants a power of two. For a driver that takes only those it rounds an
// odd size up on the device but sizes its buffers from the size asked, so
// the callback, and SDL's own silence, would be written past their end.
std::uint16_t PowerOfTwoFrames(int frames) {
  if (frames <= 0) return 0;  // SDL's own choice
  return static_cast<std::uint16_t>(std::bit_ceil(static_cast<unsigned>(std::min(frames, 1 << 15))));
}

}  // namespace

SdlAudio::SdlAudio(bool skip_servers) {
  QuietAudioLibraries();
  // The terminal handles the signals.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (skip_servers && !UserNamedDriver()) SDL_SetHint(SDL_HINT_AUDIODRIVER, kDriversBesideServers);
}

SdlAudio::~SdlAudio() {
  // Its devices are closed and the thread that opened them is done.
  if (SDL_GetCurrentAudioDriver() != nullptr) SDL_AudioQuit();
}

std::unique_ptr<SdlAudioOutput> SdlAudio::Open(AudioSource& source, int frames) {
  // SDL frees its per-thread state only for threads it made itself.
  struct ThreadState {
    ~ThreadState() { SDL_TLSCleanup(); }
  } thread_state;
  // The audio driver alone, not SDL_InitSubSystem: that would start SDL's
  // events here too, which the window's thread owns. Its drivers for the
  // sound servers connect here, and wait as long as their server makes
  // them.
  if (SDL_GetCurrentAudioDriver() == nullptr && SDL_AudioInit(nullptr) != 0) return nullptr;
  std::unique_ptr<SdlAudioOutput> output(new SdlAudioOutput(source, 0));
  SDL_AudioSpec wanted{};
  wanted.freq = SdlAudioOutput::kWantedRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 1;
  wanted.samples = PowerOfTwoFrames(frames);
  wanted.callback = &SdlAudioOutput::Callback;
  wanted.userdata = output.get();
  SDL_AudioSpec obtained{};
  // Rate and buffer as the device prefers; format and channels are converted
  // by SDL if need be, so the callback always writes mono float.
  output->device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained,
                                        SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (output->device_ == 0) return nullptr;
  source.Start(obtained.freq, obtained.samples);
  SDL_PauseAudioDevice(output->device_, 0);
  return output;
}

bool SdlAudioOutput::Failed() const {
  // SDL stops a device it has lost; this one is never paused once opened.
  return SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED;
}

SdlAudioOutput::~SdlAudioOutput() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
}

void SdlAudioOutput::Callback(void* self, std::uint8_t* stream, int bytes) {
  const std::int64_t now = HostClockNs();
  static_cast<SdlAudioOutput*>(self)->source_.Fill(reinterpret_cast<float*>(stream),
                                                   bytes / static_cast<int>(sizeof(float)), now);
}

}  // namespace zodaruv
