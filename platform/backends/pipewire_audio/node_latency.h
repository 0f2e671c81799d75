// PipeWire's node latency, "FRAMES/RATE" as its properties spell it.
#pragma once

namespace zodaruv {

// The frames at `rate` that `latency` asks for, rounded, no more than the
// graph's largest quantum; 0 for none or for what does not parse.
int QuantumFrames(const char* latency, int rate);

}  // namespace zodaruv
