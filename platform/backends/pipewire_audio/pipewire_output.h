// The speaker's stream straight on PipeWire, for a desktop whose server has
// no service for PulseAudio clients. The graph calls on its own real-time
// thread for each quantum, and the stream asks the graph for a quantum of
// 5.3 ms, which is all a change waits. While the speaker is silent the
// stream rests (inactive), and with it its request, so the graph and every
// other client go back to the quantum they run at.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/backends/speaker/audio_output.h"

struct pw_thread_loop;
struct pw_context;
struct pw_core;
struct pw_stream;
struct spa_loop;

namespace zodaruv {

class PipeWireOutput final : public AudioOutput {
 public:
  static constexpr int kRate = 48000;

  // Connects at once, fails at once without a server and gives up on one
  // that does not answer within half a second. `source` must outlive it.
  static Opened Connect(AudioSource& source);
  // Connects as Connect does and lets go: whether a server is there that
  // did not answer in that time. Another road to it (SDL's driver for it)
  // would wait on it far longer. `source` is not played.
  static bool Unanswered(AudioSource& source);
  ~PipeWireOutput() override;
  PipeWireOutput(const PipeWireOutput&) = delete;
  PipeWireOutput& operator=(const PipeWireOutput&) = delete;

  void Wake() override;
  bool Failed() const override { return failed_.load(std::memory_order_acquire); }
  bool TellsOfLoss() const override { return true; }

 private:
  struct Listeners;
  enum class Reached { kReady, kRefused, kNoAnswer };
  // Connect, with the stream or only as far as the server's answer.
  static Opened Reach(AudioSource& source, bool stream);

  explicit PipeWireOutput(AudioSource& source);
  // With the loop locked.
  Reached ConnectCore();
  Reached OpenStream();
  bool WaitLocked(const std::atomic<bool>& done);

  // On the graph's thread.
  void Process();
  // On the loop's thread: the stream as `active_` says.
  static int FollowActive(spa_loop* loop, bool async, std::uint32_t seq, const void* data, std::size_t size,
                          void* self);
  void Fail();

  AudioSource& source_;
  pw_thread_loop* loop_ = nullptr;
  pw_context* context_ = nullptr;
  pw_core* core_ = nullptr;
  pw_stream* stream_ = nullptr;
  std::unique_ptr<Listeners> listeners_;
  int sync_seq_ = 0;
  std::atomic<bool> synced_{false};
  std::atomic<bool> stream_ready_{false};
  std::atomic<bool> failed_{false};
  std::atomic<bool> active_{true};
  std::atomic<bool> resumed_{false};
  int covered_frames_ = 0;  // graph's thread
  std::int64_t last_busy_ns_ = 0;
};

}  // namespace zodaruv
