#include "platform/backends/desktop/desktop_speaker.h"

#include <cstdlib>

#include "platform/backends/pipewire_audio/pipewire_output.h"
#include "platform/backends/pulse_audio/pulse_audio_output.h"
#include "platform/backends/sdl_audio/sdl_audio_output.h"

namespace zodaruv {
namespace {

// A driver named in SDL's variable is the user's choice, SDL's PulseAudio
// driver too; only SDL's own pick gives way to the servers' streams.
bool ServersWanted() {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  return driver == nullptr || *driver == '\0';
}

}  // namespace

std::unique_ptr<Speaker> OpenDesktopSpeaker() {
  const bool servers = ServersWanted();
  std::vector<OutputKind> outputs;
  if (servers) {
    outputs.push_back({"PulseAudio", [](AudioSource& source) { return PulseAudioOutput::Connect(source); }});
    outputs.push_back({"PipeWire", [](AudioSource& source) { return PipeWireOutput::Connect(source); }});
  }
  auto sdl = std::make_shared<SdlAudio>(servers);
  outputs.push_back({"SDL audio", [sdl](AudioSource& source) { return Opened{sdl->Open(source), false}; }});
  return std::make_unique<Speaker>(std::move(outputs));
}

}  // namespace zodaruv
