// Makes the real SDL window's display connection meet protocol errors: a
// request about a window that does not exist, before and after the window
// is closed and opened again (when SDL has put back whatever handler it
// found). Each must leave the program running; only the first is reported.
// Prints "survived" and ends with 0 if so. Needs DISPLAY.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>

#include "platform/backends/sdl_window/sdl_window.h"
#include "platform/graph/framebuffer.h"
#include "platform/key_buffer.h"

namespace {

// A window id of our own connection's range that names nothing.
void MakeABadRequest() {
  SDL_Window* window = SDL_GetWindowFromID(1);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    std::fprintf(stdout, "no X11 window\n");
    std::exit(2);
  }
  Display* display = info.info.x11.display;
  XMapWindow(display, info.info.x11.window + 0x7777);
  XSync(display, False);
}

}  // namespace

int main() {
  zodaruv::KeyBuffer keys;
  zodaruv::Framebuffer fb;
  zodaruv::SdlWindow window(keys);
  for (int round = 0; round < 2; ++round) {
    if (!window.Open(fb)) {
      std::fprintf(stdout, "no window\n");
      return 2;
    }
    MakeABadRequest();
    MakeABadRequest();
    window.WaitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
    window.Close();
  }
  std::fprintf(stdout, "survived\n");
  return 0;
}
