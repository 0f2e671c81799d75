// The floor for key-to-sound figures straight on PipeWire: the least a
// pw_stream client can do. A window takes keys; on each press the stream
// starts a 200 ms square wave at the first sample of the next buffer the
// graph asks of it, silence otherwise. The stream is made as the speaker's
// is (the same client configuration, so its data thread is real-time as
// the speaker's is), with nothing of its own in the way.
//
//   pipewire_floor_client [QUANTUM]
//
// QUANTUM: the frames asked of the graph (node.latency), as the speaker
// asks them; "none" asks nothing. Default 128. Ends on Esc or a signal.
#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/audio/floor_keys.h"

namespace {

constexpr int kRate = zodaruv::kFloorRate;
const std::vector<float> tone = zodaruv::FloorTone();
const int kToneFrames = static_cast<int>(tone.size());

std::atomic<bool> pressed{false};
pw_stream* stream;
int played = kToneFrames;  // of the tone; the graph's thread only

void Process(void*) {
  pw_buffer* buffer = pw_stream_dequeue_buffer(stream);
  if (!buffer) return;
  spa_data& data = buffer->buffer->datas[0];
  if (data.data) {
    auto* out = static_cast<float*>(data.data);
    int frames = static_cast<int>(data.maxsize / sizeof(float));
    if (buffer->requested > 0) frames = std::min(frames, static_cast<int>(buffer->requested));
    if (pressed.exchange(false, std::memory_order_acq_rel)) played = 0;
    const int sounding = std::min(frames, kToneFrames - played);
    std::copy_n(tone.data() + played, sounding, out);
    std::fill(out + sounding, out + frames, 0.0f);
    played += sounding;
    data.chunk->offset = 0;
    data.chunk->stride = sizeof(float);
    data.chunk->size = static_cast<std::uint32_t>(frames * sizeof(float));
  }
  pw_stream_queue_buffer(stream, buffer);
}

bool Open(pw_thread_loop* loop, const std::string& quantum) {
  pw_context* context = pw_context_new(pw_thread_loop_get_loop(loop),
                                       pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
  if (!context || pw_thread_loop_start(loop) < 0) return false;
  pw_thread_loop_lock(loop);
  pw_core* core = pw_context_connect(context, nullptr, 0);
  if (!core) return false;
  pw_properties* properties =
      pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_MEDIA_ROLE, "Game",
                        PW_KEY_APP_NAME, "floor", PW_KEY_NODE_NAME, "floor", nullptr);
  if (quantum != "none") pw_properties_set(properties, PW_KEY_NODE_LATENCY, (quantum + "/48000").c_str());
  stream = pw_stream_new(core, "floor", properties);
  static pw_stream_events events{};
  events.version = PW_VERSION_STREAM_EVENTS;
  events.process = Process;
  static spa_hook listener{};
  pw_stream_add_listener(stream, &listener, &events, nullptr);
  std::uint8_t pod[1024];
  spa_pod_builder builder = SPA_POD_BUILDER_INIT(pod, sizeof pod);
  spa_audio_info_raw info{};
  info.format = SPA_AUDIO_FORMAT_F32;
  info.rate = kRate;
  info.channels = 1;
  info.position[0] = SPA_AUDIO_CHANNEL_MONO;
  const spa_pod* params[] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
  const auto flags =
      static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);
  const bool connected = pw_stream_connect(stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) >= 0;
  pw_thread_loop_unlock(loop);
  return connected;
}

}  // namespace

int main(int argc, char** argv) {
  pw_init(&argc, &argv);
  pw_thread_loop* loop = pw_thread_loop_new("floor", nullptr);
  if (!loop || !Open(loop, argc > 1 ? argv[1] : "128")) {
    std::fprintf(stderr, "no PipeWire server\n");
    return 1;
  }
  const int ended = zodaruv::TakeKeysUntilEscape([] { pressed.store(true, std::memory_order_release); });
  // The process ends with the stream; the server sees the client go.
  return ended;
}
