#include "platform/backends/desktop/desktop_speaker.h"

#include <strings.h>

#include <cstdlib>
#include <string_view>

#include "platform/backends/pipewire_audio/pipewire_output.h"
#include "platform/backends/pulse_audio/pulse_audio_output.h"
#include "platform/backends/sdl_audio/sdl_audio_output.h"

namespace zodaruv {
namespace {

std::string_view SdlDrivers() {
  const char* drivers = std::getenv("SDL_AUDIODRIVER");
  return drivers ? drivers : "";
}

// Whether SDL's list of drivers names one that starts with `prefix` ("pulse"
// is the older name of its PulseAudio driver, still taken).
bool NamesDriver(std::string_view drivers, std::string_view prefix) {
  while (!drivers.empty()) {
    const std::size_t comma = drivers.find(',');
    const std::string_view name = drivers.substr(0, comma);
    if (name.size() >= prefix.size() && strncasecmp(name.data(), prefix.data(), prefix.size()) == 0) return true;
    drivers = comma == std::string_view::npos ? std::string_view{} : drivers.substr(comma + 1);
  }
  return false;
}

}  // namespace

std::unique_ptr<Speaker> OpenDesktopSpeaker() {
  // A driver named in SDL's variable is the user's choice, SDL's PulseAudio
  // driver too; only SDL's own pick gives way to the servers' streams.
  const std::string_view drivers = SdlDrivers();
  const bool servers = drivers.empty();
  std::vector<OutputKind> outputs;
  if (servers) {
    outputs.push_back({"PulseAudio", [](AudioSource& source) { return PulseAudioOutput::Connect(source); }});
    outputs.push_back({"PipeWire", [](AudioSource& source) { return PipeWireOutput::Connect(source); }});
  }
  auto sdl = std::make_shared<SdlAudio>(servers);
  // SDL's drivers for the servers wait on one that never answers for as long
  // as the server's library lets them, half a minute or for ever: they are
  // let in only once the server has answered our own connection, which
  // gives up sooner.
  const bool ask_pulse = NamesDriver(drivers, "pulse");
  const bool ask_pipewire = NamesDriver(drivers, "pipewire");
  outputs.push_back({"SDL audio", [sdl, ask_pulse, ask_pipewire](AudioSource& source) {
                       if ((ask_pulse && PulseAudioOutput::Unanswered(source)) ||
                           (ask_pipewire && PipeWireOutput::Unanswered(source)))
                         return Opened{nullptr, true};
                       return Opened{sdl->Open(source), false};
                     }});
  return std::make_unique<Speaker>(std::move(outputs));
}

}  // namespace zodaruv
