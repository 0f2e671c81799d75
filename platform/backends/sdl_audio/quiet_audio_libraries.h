// The terminal is the program's console, so nothing may reach stdout or
// stderr: the sound libraries SDL loads must keep their complaints (no sound
// card, no such device, SDL's own notices) to themselves.
#pragma once

namespace zodaruv {

// Before SDL's audio starts; once per process is enough, more is harmless.
void QuietAudioLibraries();

}  // namespace zodaruv
