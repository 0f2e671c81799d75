// The PC speaker on the desktop: the tone synthesis fed changes stamped on
// the steady clock, rendered on the thread of whichever output plays. The
// outputs are tried in the order given, on a thread of the speaker's own,
// so that nothing the program does waits on a sound server; when none
// opens, or the one playing fails, they are tried again twice a second,
// so the speaker follows a server that comes late, goes or comes back.
// Meanwhile notes are silent. A line on standard error tells when the
// sound is lost and when it is back.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/backends/speaker/audio_output.h"
#include "platform/backends/speaker/speaker_stats.h"
#include "platform/tone/tone_queue.h"
#include "platform/tone/tone_renderer.h"

namespace zodaruv {

class Speaker final : AudioSource {
 public:
  // Between attempts while no output plays.
  static constexpr int kRetryMs = 500;
  // Between looks at the output playing, for one that cannot tell of its
  // loss itself (SDL's device, gone with its card); one that can is left
  // alone, so an idle program is not woken for it.
  static constexpr int kLookMs = 1000;

  // `outputs`: best first. Returns at once.
  explicit Speaker(std::vector<OutputKind> outputs);
  ~Speaker() override;
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // Divisor of the 1,193,181 Hz timer clock, 0 silences, from host time
  // `at_ns` (steady clock; a stop may be stamped ahead, at its wait's end).
  void Set(std::uint32_t divisor, std::int64_t at_ns);
  SpeakerStats Stats() const;

 private:
  void Start(int sample_rate, int device_frames) override;
  void Start(int sample_rate, int device_frames, const RendererMaker& make) override;
  void Fill(float* out, int frames, std::int64_t now_ns) override;
  bool Idle() const override;
  void Resume(std::int64_t now_ns) override;
  void CoverDeviceFrames(int device_frames) override;
  void Lost() override;

  void Follow();
  // Until Lost or the destructor wakes it, or `timeout_ms` pass (-1: no
  // limit). A relative wait: a clock that jumps cannot stretch it.
  void WaitForWake(int timeout_ms);
  void WakeFollower();
  // The first output that opens, walking the list; null if none does.
  // Once one has opened, none after it is tried again: the desktop has
  // shown what it offers, and an output further down would reach the same
  // server by another road (SDL through ALSA's plugin for it) or take the
  // device from it.
  std::unique_ptr<AudioOutput> OpenOne(std::string& name);

  const std::vector<OutputKind> kinds_;
  ToneQueue queue_;
  // Touched only by the thread of the output that plays, which is joined
  // before another starts.
  std::unique_ptr<ToneRenderer> renderer_;
  // Changes are queued only while an output has started.
  std::atomic<bool> playing_{false};
  std::atomic<int> late_{0};

  std::atomic<bool> stop_{false};
  int wake_fd_ = -1;  // an eventfd
  mutable std::mutex mutex_;
  std::unique_ptr<AudioOutput> output_;
  std::string output_name_;
  int opened_ = 0;
  std::size_t best_opened_ = static_cast<std::size_t>(-1);  // follower only
  int outputs_lost_ = 0;
  std::thread follower_;
};

}  // namespace zodaruv
