// What an audio output plays: the samples, asked for by the device's thread.
#pragma once

#include <cstdint>

namespace zodaruv {

class AudioSource {
 public:
  virtual ~AudioSource() = default;
  // The device is open in this format; once, before the first Fill.
  // `device_frames`: the most it asks for at once, in the usual run.
  virtual void Start(int sample_rate, int device_frames) = 0;
  // On the device's thread: the next `frames` samples, asked for at host
  // time `now_ns` (steady clock).
  virtual void Fill(float* out, int frames, std::int64_t now_ns) = 0;
  // Nothing sounds and nothing is due: an output may rest its stream.
  virtual bool Idle() const { return false; }
  // The stream ran again after resting; the host time of its samples jumped.
  virtual void Resume() {}
  // On the device's thread: it has come to ask for `device_frames` at once,
  // other than Start said (a server whose period is longer than the request
  // it granted, or back to it after a larger buffer).
  virtual void CoverDeviceFrames(int /*device_frames*/) {}
};

}  // namespace zodaruv
