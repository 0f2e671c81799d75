// The sound server's own stream, for when a PulseAudio server (or PipeWire's
// service for its clients) is there, fed from one thread of ours, real-time
// where the system allows, that does all of the stream's work itself. SDL's
// layer hands each request through a second thread of the library's, and
// under load that thread comes late enough for the server to find the
// stream empty.
// The stream's buffer at the server is deep, so our thread and the server's
// may wake late by several milliseconds without it running empty; a change
// does not wait behind it: our thread wakes for it at once and writes what
// it changes over what waits, from where the server reads. While
// the speaker is silent the stream rests (corked), so an idle program does
// not wake a thousand times a second; a change wakes it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

#include "platform/backends/pulse_audio/server_buffer.h"
#include "platform/backends/pulse_audio/server_queue_renderer.h"
#include "platform/backends/pulse_audio/steady_request.h"
#include "platform/backends/speaker/audio_output.h"

struct pa_mainloop;
struct pa_context;
struct pa_stream;

namespace zodaruv {

class PulseAudioOutput final : public AudioOutput {
 public:
  static constexpr int kRate = 48000;

  // Connects at once, fails at once without a server and gives up on one
  // that does not answer within half a second; never starts one. `source`
  // must outlive this output.
  static Opened Connect(AudioSource& source);
  // Connects as Connect does and lets go: whether a server is there that
  // did not answer in that time. Another road to it (SDL's driver for it)
  // would wait on it far longer. `source` is not played.
  static bool Unanswered(AudioSource& source);
  ~PulseAudioOutput() override;
  PulseAudioOutput(const PulseAudioOutput&) = delete;
  PulseAudioOutput& operator=(const PulseAudioOutput&) = delete;

  void Wake() override;
  bool Failed() const override { return failed_.load(std::memory_order_acquire); }
  bool TellsOfLoss() const override { return true; }
  void AddStats(SpeakerStats& stats) const override;

 private:
  explicit PulseAudioOutput(AudioSource& source);
  enum class Reached { kReady, kRefused, kNoAnswer };
  Reached ConnectContext();
  void Run();
  void Fail();
  bool OpenStream();
  static void Write(pa_stream* stream, std::size_t bytes, void* self);
  static void Underflow(pa_stream* stream, void* self);
  void Write(std::size_t bytes);
  void ResizeBuffer();
  static void Resized(pa_stream* stream, int success, void* self);
  // The server holds `frames` of the stream now.
  void Granted(int frames);
  // `asked`: the server has just asked for more or answered.
  void WriteOver(std::int64_t now_ns, bool asked);
  // A write-over the server has not answered while it stands still, taken
  // back; how long the loop may wait before that is due, in microseconds
  // (-1: no limit).
  void TakeBackIfDue(std::int64_t now_ns);
  int MicrosecondsToTakeBack(std::int64_t now_ns) const;
  void Send(const Rewritten& rewritten);
  // Where the stream written so far ends at the server, in its count.
  void AskWhereWritingEnds();
  static void Told(pa_stream* stream, int success, void* self);

  AudioSource& source_;
  ServerQueueRenderer* renderer_ = nullptr;  // the source's, made for this stream
  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  int frames_per_request_ = 0;
  std::optional<ServerBuffer> buffer_;
  SteadyRequest steady_request_{0};  // what the source's lead covers
  std::int64_t last_busy_ns_ = 0;
  bool started_ = false;
  bool corked_ = false;
  std::atomic<bool> wanted_{false};
  std::atomic<bool> stop_{false};
  std::atomic<bool> failed_{false};
  std::atomic<int> underflows_{0};
  std::atomic<int> late_{0};  // changes the server took late
  std::atomic<int> buffer_frames_{0};
  std::thread thread_;
};

}  // namespace zodaruv
