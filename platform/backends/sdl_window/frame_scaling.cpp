#include "platform/backends/sdl_window/frame_scaling.h"

#include <algorithm>

namespace zodaruv {

int FrameScale(int width, int height) { return std::max(1, std::min(width / kFrameWidth, height / kFrameHeight)); }

FrameRect FramePlace(int width, int height) {
  if (width <= 0 || height <= 0) return FrameRect{0, 0, 0, 0};
  long long w, h;
  if (width >= kFrameWidth && height >= kFrameHeight) {
    const int scale = FrameScale(width, height);
    w = static_cast<long long>(kFrameWidth) * scale;
    h = static_cast<long long>(kFrameHeight) * scale;
  } else {
    // The widest 4:3 that fits, its height rounded to the nearest pixel; a
    // pixel at least each way.
    w = std::max(1LL, std::min<long long>(width, height * 4LL / 3));
    h = std::clamp((w * 3 + 2) / 4, 1LL, static_cast<long long>(height));
  }
  return FrameRect{static_cast<int>((width - w) / 2), static_cast<int>((height - h) / 2), static_cast<int>(w),
                   static_cast<int>(h)};
}

std::vector<DotSpan> DotSpans(int frame, int dots) {
  std::vector<DotSpan> spans(static_cast<std::size_t>(std::max(frame, 0)), DotSpan{0, 0});
  if (frame <= 0 || dots <= 0) return spans;
  if (frame >= dots) {
    for (int at = 0; at < frame; ++at) spans[static_cast<std::size_t>(at)] = DotSpan{DotAt(at, frame, dots), 1};
    return spans;
  }
  // Dot d's centre, (d + 1/2) * frame / dots, lies in pixel DotAt(d, dots, frame).
  for (int d = 0; d < dots; ++d) {
    DotSpan& span = spans[static_cast<std::size_t>(DotAt(d, dots, frame))];
    if (span.count == 0) span.first = d;
    ++span.count;
  }
  return spans;
}

}  // namespace zodaruv
