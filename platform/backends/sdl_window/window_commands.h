// Keys the window keeps for itself, as ports of PC programs do: the PC's
// keyboard gave the program nothing for them that it maps (Alt+Enter and F11
// reached it as 0 and a scan code of no note; Print Screen never left the
// BIOS), so taking them changes nothing the program does.
#pragma once

#include <SDL.h>

namespace zodaruv {

enum class WindowCommand {
  kNone,
  kToggleFullscreen,  // Alt+Enter, F11
  kScreenshot,        // Print Screen
};

inline WindowCommand CommandOf(const SDL_Keysym& keysym) {
  switch (keysym.scancode) {
    case SDL_SCANCODE_F11: return WindowCommand::kToggleFullscreen;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return (keysym.mod & KMOD_ALT) && !(keysym.mod & KMOD_CTRL) ? WindowCommand::kToggleFullscreen
                                                                  : WindowCommand::kNone;
    case SDL_SCANCODE_PRINTSCREEN:
    case SDL_SCANCODE_SYSREQ: return WindowCommand::kScreenshot;
    default: return WindowCommand::kNone;
  }
}

}  // namespace zodaruv
