// The picture painted into a window's surface at its frame (frame_scaling.h),
// whatever the surface's size, row length and pixel format.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/backends/sdl_window/frame_scaling.h"

namespace zodaruv {

class FramePainter {
 public:
  // Rows [top, bottom) of the surface; none when top >= bottom.
  struct Rows {
    int top, bottom;
  };

  // Paints `dots` (width x height colour indices, row by row; the low four
  // bits are the EGA colour) into the frame FramePlace gives for target's
  // size. With `full`, the whole surface is painted black first and every row
  // of the frame painted; otherwise only the rows that show dot rows first to
  // last. Only the first w pixels of each of target's h rows are written; a
  // surface that cannot be painted so (no pixels, a row longer than its pitch,
  // a pixel of less than a byte or more than four) is left as it is, and so is any surface
  // for an empty picture. Returns the surface rows painted.
  Rows Paint(SDL_Surface* target, const std::uint8_t* dots, int width, int height, int first, int last, bool full);

 private:
  void Prepare(const SDL_Surface& target, const FrameRect& place, int width, int height);
  Uint32 Map(const SDL_PixelFormat* format, int r, int g, int b);

  // What the tables below were made for.
  Uint32 format_ = 0;
  const SDL_Palette* palette_ = nullptr;
  int palette_version_ = -1;
  FrameRect place_{0, 0, 0, 0};
  int width_ = 0, height_ = 0;
  // The surface's pixel of each EGA colour, and of black.
  std::array<Uint32, 16> colours_{};
  // The dots each frame column and row shows; whether each shows one alone.
  std::vector<DotSpan> columns_, rows_;
  bool crisp_ = true;
  // One painted row; the colour sums of a row of dots.
  std::vector<Uint32> line_;
  std::vector<std::array<int, 3>> sums_;
  // The last colour mapped for an average, as most neighbours share it.
  int last_rgb_ = -1;
  Uint32 last_pixel_ = 0;
};

}  // namespace zodaruv
