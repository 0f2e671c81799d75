// Where a picture's dots land in the window: the monitor's 4:3 frame at a
// whole-number multiple of 640x480, centred, black around it; each screen
// pixel takes the dot nearest its centre, so it is always one of the
// picture's own colours.
#pragma once

namespace zodaruv {

inline constexpr int kFrameWidth = 640;
inline constexpr int kFrameHeight = 480;

struct FrameRect {
  int x, y, w, h;
};

// The largest whole multiple of the frame that fits; at least 1.
int FrameScale(int width, int height);
FrameRect FramePlace(int width, int height);
// The dot of a picture `dots` long shown at screen offset `at` of a frame `frame` long.
inline int DotAt(int at, int frame, int dots) { return static_cast<int>((2LL * at + 1) * dots / (2LL * frame)); }

}  // namespace zodaruv
