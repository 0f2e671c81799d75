// One pixel of a window as the X server shows it, for watching the piano's
// boxes from outside the program.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zodaruv {

// 0xRRGGBB, or ~0 where the server gives no image.
inline unsigned long PixelAt(Display* display, Window window, int x, int y) {
  XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return ~0ul;
  const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
  XDestroyImage(image);
  return pixel;
}

}  // namespace zodaruv
