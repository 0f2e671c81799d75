// The audio callback's side of the speaker: takes the changes due in each
// buffer from the queue and puts each at the stream sample of its stamp plus
// one fixed latency, so neither buffer boundaries nor callback jitter move it.
#pragma once

#include <cstdint>

#include "platform/tone/square_wave.h"
#include "platform/tone/stream_clock.h"
#include "platform/tone/tone_queue.h"

namespace zodaruv {

// What one buffer did with the changes, for figures.
struct RenderReport {
  int changes = 0;
  int late = 0;                     // came after their place and went at the buffer's start
  std::int64_t first_stamp_ns = 0;  // of the first change taken in this buffer
};

class ToneRenderer {
 public:
  // `device_frames`: the device's buffer, which the latency must cover.
  ToneRenderer(int sample_rate, int device_frames, ToneQueue& queue);

  RenderReport Render(float* out, int frames, std::int64_t now_ns);

  // From a change's stamp to the centre of its edge in the output, in samples:
  // one device buffer, a margin for early callbacks, the step's half width,
  // and for a device that runs fast what it would gain on a note.
  double LatencySamples() const;

  // Nothing sounds and no change waits.
  bool Idle() const { return !wave_.Sounding() && queue_.Empty(); }
  // The stream stopped and ran on: the next buffer starts a new line from
  // the stream to the host clock.
  void Resume() { clock_ = StreamClock(rate_); }
  // The device has come to ask for `device_frames` at once, more or less
  // than the latency covers: it covers that, from the next silence on, so
  // that no sounding note changes its length.
  void CoverDeviceFrames(int device_frames);

 private:
  ToneQueue& queue_;
  int rate_;
  StreamClock clock_;
  SquareWave wave_;
  double lead_;  // stamp to stream sample
  double wanted_lead_;
};

}  // namespace zodaruv
