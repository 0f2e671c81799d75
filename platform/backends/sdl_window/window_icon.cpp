#include "platform/backends/sdl_window/window_icon.h"

#include <SDL.h>

namespace zodaruv {

void SetWindowIcon(SDL_Window* window) {
  const WindowIcon icon = TheWindowIcon();
  // SDL copies the pixels; the surface only lends them.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(icon.rgb), icon.size, icon.size,
                                                            24, icon.size * 3, SDL_PIXELFORMAT_RGB24);
  if (!surface) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

}  // namespace zodaruv
