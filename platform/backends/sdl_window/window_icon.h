// The window's icon, drawn from the piano picture at build time.
#pragma once

#include <cstdint>

struct SDL_Window;

namespace zodaruv {

struct WindowIcon {
  int size;                 // square, in pixels
  const std::uint8_t* rgb;  // size x size pixels, three bytes each
};

// Generated at build time.
WindowIcon TheWindowIcon();

void SetWindowIcon(SDL_Window* window);

}  // namespace zodaruv
