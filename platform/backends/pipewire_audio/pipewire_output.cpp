#include "platform/backends/pipewire_audio/pipewire_output.h"

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "platform/backends/pipewire_audio/next_cycle_renderer.h"
#include "platform/backends/pipewire_audio/node_latency.h"
#include "platform/tone/stream_clock.h"

namespace zodaruv {
namespace {

// The quantum asked of the graph, which sets this stream's latency: a cycle
// this stream or the recording misses on a busy machine takes a quantum out
// of a note or leaves it silent. Measured with the machine loaded, 600
// notes each: at 64 frames the floor client lost a cycle in one note of
// ten, at 128 frames (2.7 ms) in 12 notes and the speaker in 2, at 256
// frames (5.3 ms) neither in any, for 2.7 ms more from key to sound.
constexpr int kQuantumFrames = 256;
constexpr std::int64_t kConnectTimeoutNs = 500'000'000;
constexpr std::int64_t kStreamTimeoutNs = 1'000'000'000;
// Silence this long before the stream rests: long enough that a tune's
// rests do not stop and start it between its notes.
constexpr std::int64_t kRestAfterNs = 1'000'000'000;

void InitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

}  // namespace

struct PipeWireOutput::Listeners {
  spa_hook core{};
  spa_hook stream{};
  pw_core_events core_events{};
  pw_stream_events stream_events{};
};

Opened PipeWireOutput::Connect(AudioSource& source) { return Reach(source, true); }

bool PipeWireOutput::Unanswered(AudioSource& source) { return Reach(source, false).unanswered; }

Opened PipeWireOutput::Reach(AudioSource& source, bool stream) {
  InitOnce();
  std::unique_ptr<PipeWireOutput> output(new PipeWireOutput(source));
  output->loop_ = pw_thread_loop_new("zodaruv-pipewire", nullptr);
  if (!output->loop_) return {};
  // The client configuration that makes the graph's thread in this process
  // real-time.
  output->context_ = pw_context_new(pw_thread_loop_get_loop(output->loop_),
                                    pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
  if (!output->context_ || pw_thread_loop_start(output->loop_) < 0) return {};
  pw_thread_loop_lock(output->loop_);
  Reached reached = output->ConnectCore();
  if (reached == Reached::kReady && stream) reached = output->OpenStream();
  pw_thread_loop_unlock(output->loop_);
  if (reached != Reached::kReady || !stream) return {nullptr, reached == Reached::kNoAnswer};
  return {std::move(output), false};
}

PipeWireOutput::PipeWireOutput(AudioSource& source) : source_(source), listeners_(std::make_unique<Listeners>()) {}

PipeWireOutput::~PipeWireOutput() {
  if (loop_) pw_thread_loop_stop(loop_);
  if (stream_) pw_stream_destroy(stream_);
  if (core_) pw_core_disconnect(core_);
  if (context_) pw_context_destroy(context_);
  if (loop_) pw_thread_loop_destroy(loop_);
}

bool PipeWireOutput::WaitLocked(const std::atomic<bool>& done) {
  timespec deadline{};
  pw_thread_loop_get_time(loop_, &deadline, done.load() ? 0 : kConnectTimeoutNs);
  while (!done.load(std::memory_order_acquire) && !failed_.load(std::memory_order_acquire))
    if (pw_thread_loop_timed_wait_full(loop_, &deadline) != 0) break;
  return done.load(std::memory_order_acquire);
}

PipeWireOutput::Reached PipeWireOutput::ConnectCore() {
  core_ = pw_context_connect(context_, nullptr, 0);
  if (!core_) return Reached::kRefused;
  Listeners& l = *listeners_;
  l.core_events.version = PW_VERSION_CORE_EVENTS;
  l.core_events.done = [](void* self, std::uint32_t id, int seq) {
    auto& o = *static_cast<PipeWireOutput*>(self);
    if (id == PW_ID_CORE && seq == o.sync_seq_) o.synced_.store(true, std::memory_order_release);
    pw_thread_loop_signal(o.loop_, false);
  };
  l.core_events.error = [](void* self, std::uint32_t id, int, int res, const char*) {
    // The connection itself went (the server ended or was restarted).
    if (id == PW_ID_CORE && res == -EPIPE) static_cast<PipeWireOutput*>(self)->Fail();
  };
  pw_core_add_listener(core_, &l.core, &l.core_events, this);
  // The socket may accept and the server never answer.
  sync_seq_ = pw_core_sync(core_, PW_ID_CORE, 0);
  if (WaitLocked(synced_)) return Reached::kReady;
  return failed_.load() ? Reached::kRefused : Reached::kNoAnswer;
}

PipeWireOutput::Reached PipeWireOutput::OpenStream() {
  const std::string quantum = std::to_string(kQuantumFrames) + "/" + std::to_string(kRate);
  pw_properties* properties = pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
                                                PW_KEY_MEDIA_ROLE, "Game", PW_KEY_APP_NAME, "zodaruv", PW_KEY_NODE_NAME,
                                                "zodaruv", PW_KEY_NODE_LATENCY, quantum.c_str(), nullptr);
  stream_ = pw_stream_new(core_, "speaker", properties);
  if (!stream_) return Reached::kRefused;
  // What the stream asks may not be ours: PipeWire lets the user's
  // PIPEWIRE_LATENCY override it, and the lead must cover what is asked.
  const int asked = QuantumFrames(pw_properties_get(pw_stream_get_properties(stream_), PW_KEY_NODE_LATENCY), kRate);
  const int device_frames = asked > 0 ? asked : kQuantumFrames;
  Listeners& l = *listeners_;
  l.stream_events.version = PW_VERSION_STREAM_EVENTS;
  l.stream_events.state_changed = [](void* self, pw_stream_state, pw_stream_state state, const char*) {
    auto& o = *static_cast<PipeWireOutput*>(self);
    if (state == PW_STREAM_STATE_PAUSED || state == PW_STREAM_STATE_STREAMING)
      o.stream_ready_.store(true, std::memory_order_release);
    // An error the server sends about the node leaves the stream as it was
    // (the session manager's "no node available" to a stream that comes
    // before any sink does, which it links once one comes); only an error
    // the stream takes on ends it.
    const bool broken =
        state == PW_STREAM_STATE_ERROR && pw_stream_get_state(o.stream_, nullptr) == PW_STREAM_STATE_ERROR;
    if (broken || (state == PW_STREAM_STATE_UNCONNECTED && o.stream_ready_.load())) o.Fail();
    pw_thread_loop_signal(o.loop_, false);
  };
  l.stream_events.process = [](void* self) { static_cast<PipeWireOutput*>(self)->Process(); };
  pw_stream_add_listener(stream_, &l.stream, &l.stream_events, this);

  std::uint8_t pod[1024];
  spa_pod_builder builder = SPA_POD_BUILDER_INIT(pod, sizeof pod);
  spa_audio_info_raw info{};
  info.format = SPA_AUDIO_FORMAT_F32;
  info.rate = kRate;
  info.channels = 1;
  info.position[0] = SPA_AUDIO_CHANNEL_MONO;
  const spa_pod* params[] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
  // Started before the graph can first call for samples.
  source_.Start(kRate, device_frames, [](int rate, int frames, ToneQueue& queue) {
    return std::make_unique<NextCycleRenderer>(rate, frames, queue);
  });
  covered_frames_ = device_frames;
  last_busy_ns_ = HostClockNs();
  const auto flags =
      static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);
  if (pw_stream_connect(stream_, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) < 0) return Reached::kRefused;
  timespec deadline{};
  pw_thread_loop_get_time(loop_, &deadline, kStreamTimeoutNs);
  while (!stream_ready_.load() && !failed_.load())
    if (pw_thread_loop_timed_wait_full(loop_, &deadline) != 0) break;
  if (failed_.load()) return Reached::kRefused;
  return stream_ready_.load() ? Reached::kReady : Reached::kNoAnswer;
}

void PipeWireOutput::Process() {
  pw_buffer* buffer = pw_stream_dequeue_buffer(stream_);
  if (!buffer) return;
  spa_data& data = buffer->buffer->datas[0];
  if (data.data) {
    int frames = static_cast<int>(data.maxsize / sizeof(float));
    if (buffer->requested > 0) frames = std::min(frames, static_cast<int>(buffer->requested));
    const std::int64_t now = HostClockNs();
    if (frames > covered_frames_) {
      covered_frames_ = frames;
      source_.CoverDeviceFrames(frames);
    }
    if (resumed_.exchange(false, std::memory_order_acq_rel)) source_.Resume(now);
    source_.Fill(static_cast<float*>(data.data), frames, now);
    data.chunk->offset = 0;
    data.chunk->stride = sizeof(float);
    data.chunk->size = static_cast<std::uint32_t>(frames * sizeof(float));
    if (!source_.Idle()) {
      last_busy_ns_ = now;
    } else if (now - last_busy_ns_ > kRestAfterNs && active_.load()) {
      // A change pushed meanwhile either sees the stream resting and wakes
      // it, or is seen here.
      active_.store(false);
      std::atomic_thread_fence(std::memory_order_seq_cst);
      if (!source_.Idle())
        active_.store(true);
      else
        pw_loop_invoke(pw_thread_loop_get_loop(loop_), &PipeWireOutput::FollowActive, 0, nullptr, 0, false, this);
    }
  }
  pw_stream_queue_buffer(stream_, buffer);
}

void PipeWireOutput::Wake() {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (active_.load() || active_.exchange(true)) return;
  pw_loop_invoke(pw_thread_loop_get_loop(loop_), &PipeWireOutput::FollowActive, 0, nullptr, 0, false, this);
}

int PipeWireOutput::FollowActive(spa_loop*, bool, std::uint32_t, const void*, std::size_t, void* self) {
  auto& o = *static_cast<PipeWireOutput*>(self);
  const bool active = o.active_.load();
  // The stream stood still while the host clock ran on.
  if (active) o.resumed_.store(true, std::memory_order_release);
  pw_stream_set_active(o.stream_, active);
  return 0;
}

void PipeWireOutput::Fail() {
  if (failed_.exchange(true, std::memory_order_acq_rel)) return;
  source_.Lost();
  if (loop_) pw_thread_loop_signal(loop_, false);
}

}  // namespace zodaruv
