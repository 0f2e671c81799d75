// What an audio output plays: the samples, asked for by the output's thread.
#pragma once

#include <cstdint>

#include "platform/tone/tone_renderer.h"

namespace zodaruv {

class AudioSource {
 public:
  virtual ~AudioSource() = default;
  // The output is open in this format; once, before the first Fill.
  // `device_frames`: the most it asks for at once, in the usual run.
  virtual void Start(int sample_rate, int device_frames) = 0;
  // On the output's thread: the next `frames` samples, asked for at host
  // time `now_ns` (steady clock).
  virtual void Fill(float* out, int frames, std::int64_t now_ns) = 0;
  // Nothing sounds and nothing is due: an output may rest its stream.
  virtual bool Idle() const { return false; }
  // The stream runs again after resting, from host time `now_ns`.
  virtual void Resume(std::int64_t /*now_ns*/) {}
  // On the output's thread: it has come to ask for `device_frames` at once,
  // other than Start said (a server whose period is longer than the request
  // it granted, or back to it after a larger buffer).
  virtual void CoverDeviceFrames(int /*device_frames*/) {}
  // An output whose samples wait at a server that lets them be written over
  // until it reads them, `queued_frames` behind what has been written once
  // it has what it asked for. 0: no longer.
  virtual void QueueAtServer(int /*queued_frames*/) {}
  // On the output's thread, at any time between Fills: what of the samples
  // written is to be written over, for the changes that have come since.
  virtual Rewritten Rewrite(std::int64_t /*now_ns*/) { return {}; }
  // From any thread of the output's: it has failed and will play no more.
  virtual void Lost() {}
};

}  // namespace zodaruv
