#include "platform/backends/sdl_audio/quiet_audio_libraries.h"

#include <SDL.h>
#include <dlfcn.h>

namespace zodaruv {
namespace {

// ALSA's error handler type, declared here so no ALSA headers are needed.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler);

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void QuietAudioLibraries() {
  // SDL opens the same shared object, so the handler set here is the one its
  // ALSA backend runs with. The handle stays open for the process's lifetime
  // so the setting cannot be lost to an unload and reload.
  if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)) {
    if (auto set = reinterpret_cast<AlsaSetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
      set(IgnoreAlsaError);
  }
  // The sound server's library is quietened by the environment, which only
  // the entry sets (SetProcessEnvironment): threads are running by now.
  // SDL logs its audio notices (the disk driver announces itself) to stderr.
  SDL_LogSetPriority(SDL_LOG_CATEGORY_AUDIO, SDL_NUM_LOG_PRIORITIES);
}

}  // namespace zodaruv
