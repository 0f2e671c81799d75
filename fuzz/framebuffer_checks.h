// Comparing pictures outside a rectangle, row by row with memcmp: a pixel
// loop over the whole screen would cost the fuzzers most of their time.
#pragma once

#include <algorithm>
#include <cstring>

#include "platform/graph/framebuffer.h"

namespace zodaruv {

// The on-screen part of a rectangle given by inclusive bounds, which may
// lie partly or wholly off the screen.
struct ScreenRect {
  int left, top, right, bottom;  // right < left or bottom < top: empty

  ScreenRect(long l, long t, long r, long b)
      : left(static_cast<int>(std::max(l, 0L))),
        top(static_cast<int>(std::max(t, 0L))),
        right(static_cast<int>(std::min(r, long{Framebuffer::kWidth - 1}))),
        bottom(static_cast<int>(std::min(b, long{Framebuffer::kHeight - 1}))) {}
  bool Empty() const { return right < left || bottom < top; }
};

inline bool SameSpan(const Framebuffer& a, const Framebuffer& b, int y, int x0, int x1) {
  if (x1 < x0) return true;
  const std::size_t at = static_cast<std::size_t>(y) * Framebuffer::kWidth + static_cast<std::size_t>(x0);
  return std::memcmp(a.pixels.data() + at, b.pixels.data() + at, static_cast<std::size_t>(x1 - x0 + 1)) == 0;
}

// Every pixel outside the rectangle is as in the reference.
inline bool SameOutside(const Framebuffer& fb, const Framebuffer& reference, const ScreenRect& rect) {
  for (int y = 0; y < Framebuffer::kHeight; ++y) {
    const bool crosses = !rect.Empty() && y >= rect.top && y <= rect.bottom;
    if (!crosses) {
      if (!SameSpan(fb, reference, y, 0, Framebuffer::kWidth - 1)) return false;
    } else if (!SameSpan(fb, reference, y, 0, rect.left - 1) ||
               !SameSpan(fb, reference, y, rect.right + 1, Framebuffer::kWidth - 1)) {
      return false;
    }
  }
  return true;
}

}  // namespace zodaruv
