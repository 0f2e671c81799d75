// Where a picture's dots land in the window: the monitor's 4:3 frame,
// centred, black around it. A window of at least 640x480 shows it at the
// largest whole-number multiple of 640x480, each screen pixel the dot nearest
// its centre, so always one of the picture's own colours; a smaller one
// shows the largest 4:3 frame that fits, each pixel the average of the dots
// it covers, so that no line or letter drops out.
#pragma once

#include <vector>

namespace zodaruv {

inline constexpr int kFrameWidth = 640;
inline constexpr int kFrameHeight = 480;

struct FrameRect {
  int x, y, w, h;
  friend bool operator==(const FrameRect&, const FrameRect&) = default;
};

// The largest whole multiple of the frame that fits; at least 1.
int FrameScale(int width, int height);
// The frame in a surface width x height: always inside it, and empty only
// for an empty surface.
FrameRect FramePlace(int width, int height);
// The dot of a picture `dots` long shown at screen offset `at` of a frame `frame` long.
inline int DotAt(int at, int frame, int dots) { return static_cast<int>((2LL * at + 1) * dots / (2LL * frame)); }

// The dots each screen pixel along one side of the frame shows, [first,
// first + count): one dot (the nearest) where the frame is at least as long
// as the picture, else every dot whose centre falls inside the pixel, so that
// each dot is in exactly one pixel.
struct DotSpan {
  int first, count;
};
std::vector<DotSpan> DotSpans(int frame, int dots);

}  // namespace zodaruv
