/*
 * Writes pixels, lines, patterned bars and whole-screen fills into the framebuffer. Lines go pixel
 * by pixel through PlotClipped, which drops what lies off the screen; bars clamp their rectangle
 * first and then write directly.
 */
#include "platform/graph/framebuffer_draw.h"

#include <algorithm>
#include <cstdlib>

namespace zodaruv {

void PlotClipped(Framebuffer& fb, int x, int y, std::uint8_t colour) {
  if (x < 0 || y < 0 || x >= Framebuffer::kWidth || y >= Framebuffer::kHeight) return;
  fb.Set(x, y, colour);
}

void DrawLine(Framebuffer& fb, int x1, int y1, int x2, int y2, std::uint8_t colour) {
  // Bresenham over the whole line, so the pixels that show are the same
  // whether or not the rest of it lies off the screen.
  const long dx = std::labs(long{x2} - x1), dy = -std::labs(long{y2} - y1);
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  // dy is kept negative, so a step in x lowers err and a step in y raises it. From (0,0) to (4,2)
  // err starts at 2 and the pixels are (0,0), (1,1), (2,1), (3,2), (4,2).
  long err = dx + dy;
  long x = x1, y = y1;
  for (;;) {
    PlotClipped(fb, static_cast<int>(x), static_cast<int>(y), colour);
    if (x == x2 && y == y2) break;
    const long e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void FillBar(Framebuffer& fb, int x1, int y1, int x2, int y2, const FillPattern& pattern, std::uint8_t colour,
             std::uint8_t background) {
  // A bar wholly off the screen ends up with left > right or top > bottom, so the loops do not
  // run: x from 650 to 700 gives 650 and 639.
  const int left = std::max(std::min(x1, x2), 0), right = std::min(std::max(x1, x2), Framebuffer::kWidth - 1);
  const int top = std::max(std::min(y1, y2), 0), bottom = std::min(std::max(y1, y2), Framebuffer::kHeight - 1);
  for (int y = top; y <= bottom; ++y) {
    const std::uint8_t row = pattern[static_cast<std::size_t>(y % 8)];
    for (int x = left; x <= right; ++x) fb.Set(x, y, (row >> (7 - x % 8)) & 1 ? colour : background);
  }
}

void FillScreen(Framebuffer& fb, std::uint8_t colour) { fb.pixels.fill(colour); }

}  // namespace zodaruv
