// The floor for key-to-sound figures: the least a PulseAudio client can do.
// A window takes keys; on each press a 200 ms square wave is written at
// the server's read pointer (PA_SEEK_RELATIVE_ON_READ) over the silence
// that keeps the stream running, so it sounds as soon as the server reads
// on. No real time, no scheduling of its own.
//
//   floor_client [QUANTUM]
//
// QUANTUM: the frames asked of PipeWire's graph as the program asks them
// (pulse.min.req, pulse.min.quantum); "none" asks nothing. Default 64.
// Ends on Esc or a signal.
#include <pulse/pulseaudio.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/audio/floor_keys.h"

namespace {

using zodaruv::kFloorRate;

constexpr int kRate = kFloorRate;

pa_threaded_mainloop* loop;
pa_stream* stream;

void KeepFed(pa_stream* s, std::size_t bytes, void*) {
  std::vector<float> silence(bytes / sizeof(float));
  pa_stream_write(s, silence.data(), silence.size() * sizeof(float), nullptr, 0, PA_SEEK_RELATIVE);
}

void Changed(pa_context* c, void*) {
  const pa_context_state_t state = pa_context_get_state(c);
  if (state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state)) pa_threaded_mainloop_signal(loop, 0);
}

void StreamChanged(pa_stream* s, void*) {
  const pa_stream_state_t state = pa_stream_get_state(s);
  if (state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state)) pa_threaded_mainloop_signal(loop, 0);
}

bool Open(const std::string& quantum) {
  loop = pa_threaded_mainloop_new();
  pa_proplist* properties = pa_proplist_new();
  pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "floor");
  if (quantum != "none") {
    const std::string q = quantum + "/" + std::to_string(kRate);
    pa_proplist_sets(properties, "pulse.min.req", q.c_str());
    pa_proplist_sets(properties, "pulse.min.quantum", q.c_str());
  }
  pa_context* context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop), nullptr, properties);
  pa_proplist_free(properties);
  pa_context_set_state_callback(context, Changed, nullptr);
  pa_threaded_mainloop_lock(loop);
  pa_threaded_mainloop_start(loop);
  pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
  while (pa_context_get_state(context) != PA_CONTEXT_READY) {
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) return false;
    pa_threaded_mainloop_wait(loop);
  }
  const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRate, 1};
  stream = pa_stream_new(context, "floor", &spec, nullptr);
  pa_stream_set_state_callback(stream, StreamChanged, nullptr);
  pa_stream_set_write_callback(stream, KeepFed, nullptr);
  // 12 ms waiting at the server; never stopped for
  // want of data (no prebuffer).
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.tlength = 576 * sizeof(float);
  attr.prebuf = 0;
  attr.minreq = 48 * sizeof(float);
  attr.fragsize = static_cast<std::uint32_t>(-1);
  pa_stream_connect_playback(stream, nullptr, &attr,
                             static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_UNMUTED),
                             nullptr, nullptr);
  while (pa_stream_get_state(stream) != PA_STREAM_READY) {
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) return false;
    pa_threaded_mainloop_wait(loop);
  }
  pa_threaded_mainloop_unlock(loop);
  return true;
}

void Play() {
  static const std::vector<float> tone = zodaruv::FloorTone();
  pa_threaded_mainloop_lock(loop);
  pa_stream_write(stream, tone.data(), tone.size() * sizeof(float), nullptr, 0, PA_SEEK_RELATIVE_ON_READ);
  pa_threaded_mainloop_unlock(loop);
}

}  // namespace

int main(int argc, char** argv) {
  if (!Open(argc > 1 ? argv[1] : "64")) {
    std::fprintf(stderr, "no sound server\n");
    return 1;
  }
  return zodaruv::TakeKeysUntilEscape(Play);
}
