/*
 * Puts a table of key presses through CommandOf and checks which of them the window takes as a
 * command and which come back as kNone, left for the program.
 */
#include "platform/backends/sdl_window/window_commands.h"

#include <gtest/gtest.h>

namespace zodaruv {
namespace {

// Either Alt makes Enter a command, but Ctrl held with it takes that away again, while Shift makes
// no difference to F11. Print Screen pressed with Alt can arrive as SysReq, so both scancodes are
// listed.
TEST(WindowCommandsTest, TheWindowKeepsAltEnterF11AndPrintScreenForItself) {
  struct {
    SDL_Scancode scancode;
    Uint16 mod;
    WindowCommand command;
  } const cases[] = {
      {SDL_SCANCODE_F11, KMOD_NONE, WindowCommand::kToggleFullscreen},
      {SDL_SCANCODE_F11, KMOD_LSHIFT, WindowCommand::kToggleFullscreen},
      {SDL_SCANCODE_RETURN, KMOD_LALT, WindowCommand::kToggleFullscreen},
      {SDL_SCANCODE_RETURN, KMOD_RALT, WindowCommand::kToggleFullscreen},
      {SDL_SCANCODE_KP_ENTER, KMOD_LALT, WindowCommand::kToggleFullscreen},
      {SDL_SCANCODE_PRINTSCREEN, KMOD_NONE, WindowCommand::kScreenshot},
      {SDL_SCANCODE_SYSREQ, KMOD_LALT, WindowCommand::kScreenshot},
      // Still the program's: Enter, Ctrl+Alt+Enter, F10, Alt+letters.
      {SDL_SCANCODE_RETURN, KMOD_NONE, WindowCommand::kNone},
      {SDL_SCANCODE_RETURN, KMOD_LALT | KMOD_LCTRL, WindowCommand::kNone},
      {SDL_SCANCODE_F10, KMOD_NONE, WindowCommand::kNone},
      {SDL_SCANCODE_Q, KMOD_LALT, WindowCommand::kNone},
      {SDL_SCANCODE_PAUSE, KMOD_LCTRL, WindowCommand::kNone},
  };
  for (const auto& c : cases) {
    SDL_Keysym keysym{};
    // sym stays 0, so the answer has to come from the key's place and the modifiers alone,
    // whatever the layout.
    keysym.scancode = c.scancode;
    keysym.mod = c.mod;
    EXPECT_EQ(CommandOf(keysym), c.command) << SDL_GetScancodeName(c.scancode) << " mod " << c.mod;
  }
}

}  // namespace
}  // namespace zodaruv
