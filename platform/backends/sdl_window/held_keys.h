// The keys already down when the window gained the keyboard: the server's
// repeats of such a key reach the window as presses, though the player
// pressed nothing there (Ctrl+Pause held while the window maps would end the
// program). Each stays held, its presses ignored, until it is released.
#pragma once

#include <bitset>
#include <cstdint>

namespace zodaruv {

class HeldKeys {
 public:
  // The keyboard as the server saw it at the focus (an X KeymapNotify's
  // vector: bit k % 8 of byte k / 8 for key code k).
  void Focused(const char (&down)[32]) {
    for (int code = 0; code < 256; ++code)
      held_[static_cast<std::size_t>(code)] = (static_cast<std::uint8_t>(down[code / 8]) >> (code % 8)) & 1;
  }
  // A press of a key held since the focus, which is then no press at all.
  bool Stale(unsigned code) const { return code < 256 && held_[code]; }
  void Released(unsigned code) {
    if (code < 256) held_[code] = false;
  }
  void Clear() { held_.reset(); }

 private:
  std::bitset<256> held_;
};

}  // namespace zodaruv
