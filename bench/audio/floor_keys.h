// What the two floor clients share: the note they play and the window that
// takes their keys, so that they differ only in how they reach the server.
#pragma once

#include <vector>

namespace zodaruv {

constexpr int kFloorRate = 48000;
// The note: 200 ms of a plain square at the piano's d, at half scale.
std::vector<float> FloorTone();
// A window named "floor" takes keys; each press calls `pressed` until Esc.
// Returns 1 without a display, else 0.
int TakeKeysUntilEscape(void (*pressed)());

}  // namespace zodaruv
