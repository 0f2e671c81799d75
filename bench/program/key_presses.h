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
// several periods) in turn, one every `period` and a little (up to 5.3 ms),
// and waits one period more; the time each press was sent. The little is
// spread evenly over the cycles of the servers (a PulseAudio request of
// 1 ms, PipeWire's 256-frame quantum): presses a whole number of cycles
// apart would all meet a cycle at one phase, and the figures would be that
// phase's.
inline std::vector<std::int64_t> PressKeysInTurn(Display* display, int notes, std::chrono::milliseconds period) {
  std::vector<std::int64_t> sent;
  std::vector<KeyCode> keys;
  for (const char* name : {"d", "f", "g", "h", "j", "k", "l"})
    keys.push_back(XKeysymToKeycode(display, XStringToKeysym(name)));
  const auto start = std::chrono::steady_clock::now();
  constexpr double kGoldenFraction = 0.6180339887498949;
  constexpr double kSpreadNs = 256e9 / 48000;
  for (int i = 0; i < notes; ++i) {
    const double phase = i * kGoldenFraction - static_cast<double>(static_cast<long long>(i * kGoldenFraction));
    std::this_thread::sleep_until(start + i * period +
                                  std::chrono::nanoseconds(static_cast<std::int64_t>(phase * kSpreadNs)));
    const KeyCode key = keys[static_cast<std::size_t>(i) % keys.size()];
    sent.push_back(HostClockNs());
    XTestFakeKeyEvent(display, key, True, 0);
    XTestFakeKeyEvent(display, key, False, 0);
    XFlush(display);
  }
  std::this_thread::sleep_until(start + (notes + 1) * period);
  return sent;
}

}  // namespace zodaruv
