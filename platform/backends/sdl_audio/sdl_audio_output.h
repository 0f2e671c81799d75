// SDL's default audio device: mono float at 48 kHz where it can, a buffer of
// about 5 ms, fed through SDL's callback. It is opened on a thread of its own
// so the program's start does not wait for a sound server; with no device,
// or when opening fails, it stays silent and says nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/tone/audio_source.h"

namespace zodaruv {

class SdlAudioOutput {
 public:
  static constexpr int kWantedRate = 48000;
  static constexpr int kWantedFrames = 256;

  // `source` must outlive this output; `frames`: the buffer asked for, 0 for
  // SDL's own choice.
  explicit SdlAudioOutput(AudioSource& source, int frames = kWantedFrames);
  ~SdlAudioOutput();
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  enum class State { kOpening, kRunning, kFailed };
  State CurrentState() const { return state_.load(std::memory_order_acquire); }

 private:
  static void Callback(void* self, std::uint8_t* stream, int bytes);
  void OpenDevice();

  AudioSource& source_;
  int frames_;
  bool subsystem_ = false;
  std::uint32_t device_ = 0;
  std::atomic<State> state_{State::kOpening};
  std::thread opener_;
};

}  // namespace zodaruv
