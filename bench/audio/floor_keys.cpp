/*
 * Supplies a fixed test note, computed sample by sample, and a blocking X11 loop that calls back
 * on key presses.
 */
#include "bench/audio/floor_keys.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zodaruv {

std::vector<float> FloorTone() {
  constexpr double kToneHz = 1193181.0 / 4063;
  std::vector<float> tone(kFloorRate / 5);
  // The sign follows the parity of half-periods elapsed. At about 293.67 Hz one lasts 81.7
  // samples, so the first flip falls on sample 82.
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = static_cast<int>(2 * kToneHz * static_cast<double>(i) / kFloorRate) % 2 ? -0.5f : 0.5f;
  return tone;
}

int TakeKeysUntilEscape(void (*pressed)()) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0);
  XStoreName(display, window, "floor");
  XSelectInput(display, window, KeyPressMask);
  XMapWindow(display, window);
  XFlush(display);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != KeyPress) continue;
    if (XLookupKeysym(&event.xkey, 0) == XK_Escape) break;
    pressed();
  }
  XCloseDisplay(display);
  return 0;
}

}  // namespace zodaruv
