#include "platform/backends/sdl_window/frame_scaling.h"

#include <algorithm>

namespace zodaruv {

int FrameScale(int width, int height) { return std::max(1, std::min(width / kFrameWidth, height / kFrameHeight)); }

FrameRect FramePlace(int width, int height) {
  const int scale = FrameScale(width, height);
  const int w = kFrameWidth * scale, h = kFrameHeight * scale;
  return FrameRect{(width - w) / 2, (height - h) / 2, w, h};
}

}  // namespace zodaruv
