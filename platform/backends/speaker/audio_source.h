// What an audio output plays: the samples, asked for by the output's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/tone/tone_renderer.h"

namespace zodaruv {

// A renderer of an output's own, fed from the source's queue.
using RendererMaker =
    std::function<std::unique_ptr<ToneRenderer>(int sample_rate, int device_frames, ToneQueue& queue)>;

class AudioSource {
 public:
  virtual ~AudioSource() = default;
  // The output is open in this format; once, before the first Fill.
  // `device_frames`: the most it asks for at once, in the usual run.
  virtual void Start(int sample_rate, int device_frames) = 0;
  // The same, rendering through the renderer `make` makes, for an output
  // that does more with the stream than take it in order.
  virtual void Start(int sample_rate, int device_frames, const RendererMaker& /*make*/) {
    Start(sample_rate, device_frames);
  }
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
  // From any thread of the output's: it has failed and will play no more.
  virtual void Lost() {}
};

}  // namespace zodaruv
