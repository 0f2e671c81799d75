// The speaker as the desktop offers it: the PulseAudio server's stream, a
// native PipeWire stream, SDL's audio last; only SDL's, on the driver the
// user names, where SDL_AUDIODRIVER does.
#pragma once

#include <memory>

#include "platform/backends/speaker/speaker.h"

namespace zodaruv {

// On the thread that talks to SDL. Returns at once.
std::unique_ptr<Speaker> OpenDesktopSpeaker();

}  // namespace zodaruv
