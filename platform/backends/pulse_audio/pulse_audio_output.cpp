#include "platform/backends/pulse_audio/pulse_audio_output.h"

#include <pulse/pulseaudio.h>
#include <algorithm>

#include "platform/backends/realtime/real_time_thread.h"
#include "platform/tone/stream_clock.h"

namespace zodaruv {
namespace {

// One request of the server's: 1 ms, which is also all the sink reads ahead
// of what it plays. What has been written waits behind that, 150 ms of it
// at the least: the server's main loop passes our writes on and is not
// real-time, and a loaded machine starves it while the server's own
// real-time thread plays on from what it holds. At 48 ms a loop stopped for
// 60 ms left the stream empty and cut the note; at 150 ms one stopped for
// 80 ms cut none. A change is written over what waits, from where the
// server reads, so the depth delays no note; it costs PulseAudio a few
// tenths of a millisecond on each such write.
constexpr int kRequestFrames = 48;
constexpr int kBufferFrames = 150 * kRequestFrames;
// A server or machine that cannot keep to that finds the stream empty now
// and then; the buffer grows, up to this.
constexpr int kLargestBufferFrames = 2 * kBufferFrames;
static_assert(kLargestBufferFrames < ServerQueueRenderer::kReachFrames,
              "a change must be able to go anywhere in what waits at the server");
// Silence this long before the stream rests: long enough that a tune's
// rests do not cork and uncork it between its notes.
constexpr std::int64_t kRestAfterNs = 1'000'000'000;
constexpr std::int64_t kConnectTimeoutUs = 500'000;
// A change the server took this much later than we reckoned it would read
// there counts as late: beyond one of its reads and a busy thread's wake.
constexpr std::int64_t kLateFrames = 2 * kRequestFrames;

// Real time (or as near as the process may have): a change must be
// written over what waits within about a millisecond of coming, busy
// machine or not.
constexpr int kRealTimePriority = 10;

}  // namespace

Opened PulseAudioOutput::Connect(AudioSource& source) {
  std::unique_ptr<PulseAudioOutput> output(new PulseAudioOutput(source));
  const Reached reached = output->ConnectContext();
  if (reached != Reached::kReady) return {nullptr, reached == Reached::kNoAnswer};
  output->thread_ = std::thread([o = output.get()] { o->Run(); });
  return {std::move(output), false};
}

bool PulseAudioOutput::Unanswered(AudioSource& source) {
  PulseAudioOutput probe(source);
  return probe.ConnectContext() == Reached::kNoAnswer;
}

void PulseAudioOutput::AddStats(SpeakerStats& stats) const {
  stats.server_ran_empty = underflows_.load(std::memory_order_relaxed);
  stats.server_buffer_frames = buffer_frames_.load(std::memory_order_relaxed);
  stats.changes_late += late_.load(std::memory_order_relaxed);
}

void PulseAudioOutput::Fail() {
  failed_.store(true, std::memory_order_release);
  source_.Lost();
}

PulseAudioOutput::PulseAudioOutput(AudioSource& source) : source_(source) {}

PulseAudioOutput::~PulseAudioOutput() {
  stop_.store(true, std::memory_order_release);
  if (loop_) pa_mainloop_wakeup(loop_);
  if (thread_.joinable()) thread_.join();
  if (stream_) {
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
  }
  if (context_) {
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  if (loop_) pa_mainloop_free(loop_);
}

PulseAudioOutput::Reached PulseAudioOutput::ConnectContext() {
  loop_ = pa_mainloop_new();
  if (!loop_) return Reached::kRefused;
  // No smaller quantum is asked of PipeWire's graph than its service for
  // PulseAudio clients grants anyway (256 frames as it ships): a change is
  // written over what waits, so the quantum delays no note, and on this
  // machine a graph at 64 frames missed cycles, splitting 12 of 200 notes,
  // while at the service's own none of 200 was.
  pa_proplist* properties = pa_proplist_new();
  pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "zodaruv");
  context_ = pa_context_new_with_proplist(pa_mainloop_get_api(loop_), nullptr, properties);
  pa_proplist_free(properties);
  if (!context_ || pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return Reached::kRefused;
  const std::int64_t deadline = HostClockNs() + kConnectTimeoutUs * 1000;
  for (;;) {
    const pa_context_state_t state = pa_context_get_state(context_);
    if (state == PA_CONTEXT_READY) return Reached::kReady;
    if (!PA_CONTEXT_IS_GOOD(state)) return Reached::kRefused;
    if (HostClockNs() > deadline) return Reached::kNoAnswer;
    if (pa_mainloop_iterate(loop_, 0, nullptr) < 0) return Reached::kRefused;
    if (pa_mainloop_prepare(loop_, 1000) < 0 || pa_mainloop_poll(loop_) < 0 || pa_mainloop_dispatch(loop_) < 0)
      return Reached::kRefused;
  }
}

bool PulseAudioOutput::OpenStream() {
  const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, kRate, 1};
  stream_ = pa_stream_new(context_, "speaker", &spec, nullptr);
  if (!stream_) return false;
  const std::uint32_t frame = sizeof(float);
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.tlength = kBufferFrames * frame;
  attr.prebuf = static_cast<std::uint32_t>(-1);
  attr.minreq = kRequestFrames * frame;
  attr.fragsize = static_cast<std::uint32_t>(-1);
  pa_stream_set_write_callback(stream_, &PulseAudioOutput::Write, this);
  pa_stream_set_underflow_callback(stream_, &PulseAudioOutput::Underflow, this);
  // Early requests: the sink's own latency is one request, not half the
  // buffer.
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_EARLY_REQUESTS | PA_STREAM_START_CORKED);
  if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0) return false;
  while (pa_stream_get_state(stream_) != PA_STREAM_READY) {
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)) || stop_.load(std::memory_order_acquire)) return false;
    if (pa_mainloop_iterate(loop_, 1, nullptr) < 0) return false;
  }
  // The server may have granted other sizes than asked; the source's lead
  // covers what it will really ask for at once.
  const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream_);
  frames_per_request_ = granted ? static_cast<int>(granted->minreq / frame) : kRequestFrames;
  // The server grants a little less of a small buffer, and more where it
  // cannot run one that small.
  const int granted_frames = granted ? static_cast<int>(granted->tlength / frame) : kBufferFrames;
  const int smallest = std::max(granted_frames, kBufferFrames);
  buffer_.emplace(smallest, std::max(smallest, kLargestBufferFrames), smallest);
  steady_request_ = SteadyRequest(frames_per_request_);
  corked_ = true;
  source_.Start(kRate, frames_per_request_, [this](int rate, int frames, ToneQueue& queue) {
    auto made = std::make_unique<ServerQueueRenderer>(rate, frames, queue);
    renderer_ = made.get();
    return made;
  });
  Granted(granted_frames);
  started_ = true;
  // What the server asked for while the stream was being set up.
  if (const std::size_t writable = pa_stream_writable_size(stream_); writable != static_cast<std::size_t>(-1))
    Write(writable);
  // Where the server's count of the stream starts against ours.
  AskWhereWritingEnds();
  return true;
}

void PulseAudioOutput::Run() {
  MakeThreadRealTime(kRealTimePriority);
  if (!OpenStream()) return Fail();
  while (!stop_.load(std::memory_order_acquire)) {
    if (wanted_.exchange(false, std::memory_order_acq_rel)) {
      last_busy_ns_ = HostClockNs();
      const bool resting = corked_;
      if (resting) source_.Resume(last_busy_ns_);
      // A resting stream runs on first, so that the server takes the change
      // as on any running stream, from where it reads. Written while it
      // rested, the note was mixed again by PulseAudio's sink as the stream
      // ran on, not to the sample, over what the sink had mixed of it ahead,
      // and came out split.
      if (resting) {
        corked_ = false;
        if (pa_operation* op = pa_stream_cork(stream_, 0, nullptr, nullptr)) pa_operation_unref(op);
      }
      WriteOver(last_busy_ns_, false);
    }
    if (!corked_ && buffer_->PlayedOn(HostClockNs())) {
      // The larger buffer made the server ask for more at once; the smaller
      // one gives that back.
      steady_request_.BufferShrank();
      ResizeBuffer();
    }
    if (!corked_ && source_.Idle() && HostClockNs() - last_busy_ns_ > kRestAfterNs) {
      corked_ = true;
      if (pa_operation* op = pa_stream_cork(stream_, 1, nullptr, nullptr)) pa_operation_unref(op);
    }
    TakeBackIfDue(HostClockNs());
    // Preparing empties the wake-up pipe, so a change that came since the
    // check above would otherwise wait for the server's next message.
    const bool iterated = pa_mainloop_prepare(loop_, MicrosecondsToTakeBack(HostClockNs())) >= 0 &&
                          (!wanted_.load(std::memory_order_acquire) || (pa_mainloop_wakeup(loop_), true)) &&
                          pa_mainloop_poll(loop_) >= 0 && pa_mainloop_dispatch(loop_) >= 0;
    if (!iterated || pa_context_get_state(context_) != PA_CONTEXT_READY ||
        pa_stream_get_state(stream_) != PA_STREAM_READY)
      return Fail();
  }
}

void PulseAudioOutput::Wake() {
  wanted_.store(true, std::memory_order_release);
  pa_mainloop_wakeup(loop_);
}

void PulseAudioOutput::Underflow(pa_stream*, void* self) {
  auto& output = *static_cast<PulseAudioOutput*>(self);
  if (output.corked_ || !output.buffer_) return;
  output.underflows_.fetch_add(1, std::memory_order_relaxed);
  if (output.buffer_->RanEmpty(HostClockNs())) output.ResizeBuffer();
}

void PulseAudioOutput::ResizeBuffer() {
  const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream_);
  if (!granted) return;
  pa_buffer_attr attr = *granted;
  attr.tlength = static_cast<std::uint32_t>(buffer_->Frames() * sizeof(float));
  attr.prebuf = static_cast<std::uint32_t>(-1);
  if (pa_operation* op = pa_stream_set_buffer_attr(stream_, &attr, &PulseAudioOutput::Resized, this))
    pa_operation_unref(op);
}

void PulseAudioOutput::Resized(pa_stream* stream, int success, void* self) {
  const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream);
  if (!success || !granted) return;
  static_cast<PulseAudioOutput*>(self)->Granted(static_cast<int>(granted->tlength / sizeof(float)));
}

void PulseAudioOutput::Granted(int frames) {
  buffer_frames_.store(frames, std::memory_order_relaxed);
  if (renderer_) renderer_->QueueAtServer(frames);
}

void PulseAudioOutput::WriteOver(std::int64_t now_ns, bool asked) {
  if (!renderer_) return;
  RenderReport report;
  const Rewritten rewritten = renderer_->Rewrite(now_ns, report, asked);
  late_.fetch_add(report.late, std::memory_order_relaxed);
  Send(rewritten);
}

void PulseAudioOutput::TakeBackIfDue(std::int64_t now_ns) {
  if (!renderer_) return;
  RenderReport report;
  Send(renderer_->TakeBack(now_ns, report));
}

int PulseAudioOutput::MicrosecondsToTakeBack(std::int64_t now_ns) const {
  if (!renderer_) return -1;
  const std::int64_t due_ns = renderer_->TakeBackDueNs();
  if (due_ns == INT64_MAX) return -1;
  return static_cast<int>(std::clamp<std::int64_t>((due_ns - now_ns + 999) / 1000, 0, 1'000'000));
}

void PulseAudioOutput::Send(const Rewritten& rewritten) {
  if (rewritten.frames <= 0) return;
  // Out of silence, from where the server reads when the write reaches it:
  // its own main loop passes every write on, and a busy machine may starve
  // it past any position we would name, so the server would play the old
  // samples there and the note would start cut. This way a late loop makes
  // the note late, not cut. Either seek, unlike a relative one, makes the
  // server ask again for what the client library counts the write as.
  const std::int64_t offset = rewritten.from_read ? 0 : rewritten.at_server * static_cast<std::int64_t>(sizeof(float));
  pa_stream_write(stream_, rewritten.samples, rewritten.frames * sizeof(float), nullptr, offset,
                  rewritten.from_read ? PA_SEEK_RELATIVE_ON_READ : PA_SEEK_ABSOLUTE);
  // Where it went is the server's to tell.
  if (rewritten.from_read) AskWhereWritingEnds();
}

void PulseAudioOutput::AskWhereWritingEnds() {
  if (pa_operation* op = pa_stream_update_timing_info(stream_, &PulseAudioOutput::Told, this)) pa_operation_unref(op);
}

void PulseAudioOutput::Told(pa_stream* stream, int success, void* self) {
  auto& output = *static_cast<PulseAudioOutput*>(self);
  const pa_timing_info* timing = success ? pa_stream_get_timing_info(stream) : nullptr;
  if (!output.renderer_) return;
  // Asked again until told: write-overs wait on the answer.
  if (!timing || timing->write_index_corrupt) return output.AskWhereWritingEnds();
  const std::int64_t later =
      output.renderer_->ServerHead(timing->write_index / static_cast<std::int64_t>(sizeof(float)));
  if (later > kLateFrames) output.late_.fetch_add(1, std::memory_order_relaxed);
  // A change may have waited on it.
  output.WriteOver(HostClockNs(), true);
}

void PulseAudioOutput::Write(pa_stream*, std::size_t bytes, void* self) {
  static_cast<PulseAudioOutput*>(self)->Write(bytes);
}

void PulseAudioOutput::Write(std::size_t bytes) {
  if (!started_ || bytes == 0) return;
  const std::int64_t now = HostClockNs();
  if (steady_request_.Observe(static_cast<int>(bytes / sizeof(float))))
    source_.CoverDeviceFrames(steady_request_.Covered());
  WriteOver(now, true);
  void* data = nullptr;
  std::size_t size = bytes;
  if (pa_stream_begin_write(stream_, &data, &size) < 0 || !data) return;
  size -= size % sizeof(float);
  source_.Fill(static_cast<float*>(data), static_cast<int>(size / sizeof(float)), now);
  pa_stream_write(stream_, data, size, nullptr, 0, PA_SEEK_RELATIVE);
  if (!source_.Idle()) last_busy_ns_ = now;
}

}  // namespace zodaruv
