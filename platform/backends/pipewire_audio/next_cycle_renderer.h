// The speaker rendered for PipeWire's graph, which asks for a whole quantum
// each cycle: a change goes into the first cycle that asks after it comes,
// not a whole quantum and a margin after its stamp, which is what a fixed
// latency must cover there. Its note starts up to a quantum later or
// sooner by when in the cycle it came; the changes after keep their spacing
// from it, so its length is exact.
#pragma once

#include "platform/tone/tone_renderer.h"

namespace zodaruv {

class NextCycleRenderer final : public ToneRenderer {
 public:
  NextCycleRenderer(int sample_rate, int device_frames, ToneQueue& queue)
      : ToneRenderer(sample_rate, device_frames, queue) {
    SetLead(LeadFor(device_frames));
  }

 private:
  double LeadFor(int /*device_frames*/) const override { return StreamClock::kTolerance; }
  // Going into the next cycle is its place; only one that missed it is late.
  bool CountsAsLate(double samples) const override { return samples > device_frames_ + StreamClock::kTolerance; }
  // The graph runs on the real clock: one that asked for nothing for a
  // tenth of a second stood still (its daemon stopped, a hung driver), and
  // what fell in that gap is gone; a note in it came out late and whole.
  double AdriftSamples() const override { return 0.1 * rate_; }
};

}  // namespace zodaruv
