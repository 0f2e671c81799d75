// SDL's default audio device: mono float at 48 kHz where it can, a buffer of
// about 5 ms, fed through SDL's callback. It is opened on a thread of its own
// so the program's start does not wait for a sound server; with no device,
// or when opening fails, it stays silent and says nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace zodaruv {

class AudioSource {
 public:
  virtual ~AudioSource() = default;
  // The device is open in this format; once, before the first Fill.
  virtual void Start(int sample_rate, int device_frames) = 0;
  // On SDL's audio thread: the next `frames` samples, asked for at host time
  // `now_ns` (steady clock).
  virtual void Fill(float* out, int frames, std::int64_t now_ns) = 0;
};

class SdlAudioOutput {
 public:
  static constexpr int kWantedRate = 48000;
  static constexpr int kWantedFrames = 256;

  // `source` must outlive this output.
  explicit SdlAudioOutput(AudioSource& source);
  ~SdlAudioOutput();
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  enum class State { kOpening, kRunning, kFailed };
  State CurrentState() const { return state_.load(std::memory_order_acquire); }

 private:
  static void Callback(void* self, std::uint8_t* stream, int bytes);
  void OpenDevice();

  AudioSource& source_;
  bool subsystem_ = false;
  std::uint32_t device_ = 0;
  std::atomic<State> state_{State::kOpening};
  std::thread opener_;
};

}  // namespace zodaruv
