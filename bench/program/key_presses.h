#pragma once
// Keys typed by XTEST into whatever has the keyboard, for the figures that
// time a key press to its sound.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/tone/stream_clock.h"

namespace zodaruv {

// Presses `notes` keys of the middle of the map (147 to 531 Hz: each note
// several periods) in turn, one every `period`, and waits one period more;
// the time each press was sent.
inline std::vector<std::int64_t> PressKeysInTurn(Display* display, int notes, std::chrono::milliseconds period) {
  std::vector<std::int64_t> sent;
  std::vector<KeyCode> keys;
  for (const char* name : {"d", "f", "g", "h", "j", "k", "l"})
    keys.push_back(XKeysymToKeycode(display, XStringToKeysym(name)));
  auto next = std::chrono::steady_clock::now();
  for (int i = 0; i < notes; ++i) {
    std::this_thread::sleep_until(next);
    next += period;
    const KeyCode key = keys[static_cast<std::size_t>(i) % keys.size()];
    sent.push_back(HostClockNs());
    XTestFakeKeyEvent(display, key, True, 0);
    XTestFakeKeyEvent(display, key, False, 0);
    XFlush(display);
  }
  std::this_thread::sleep_until(next);
  return sent;
}

}  // namespace zodaruv
