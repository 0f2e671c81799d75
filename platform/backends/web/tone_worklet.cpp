// The speaker's tone synthesis for the page's AudioWorklet, a module of its
// own: the worklet has no clock, so it passes the page-clock time of each
// render quantum, and the page stamps each change with the same clock.
#include <emscripten.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/tone/tone_renderer.h"

namespace {
struct Speaker {
  zodaruv::ToneQueue queue;
  std::unique_ptr<zodaruv::ToneRenderer> renderer;
  std::vector<float> out;
  zodaruv::RenderReport report;
};
Speaker* speaker = nullptr;

std::int64_t Ns(double ms) { return std::llround(ms * 1e6); }
}  // namespace

extern "C" {

// device_frames: how far ahead of the quantum being rendered a change may
// arrive late from the page and still fall on its sample.
EMSCRIPTEN_KEEPALIVE void tone_start(int sample_rate, int device_frames) {
  speaker = new Speaker;
  speaker->renderer = std::make_unique<zodaruv::ToneRenderer>(sample_rate, device_frames, speaker->queue);
}

EMSCRIPTEN_KEEPALIVE void tone_push(double at_ms, std::uint32_t divisor) { speaker->queue.Push({Ns(at_ms), divisor}); }

EMSCRIPTEN_KEEPALIVE float* tone_render(int frames, double now_ms) {
  speaker->out.resize(static_cast<std::size_t>(frames));
  speaker->report = speaker->renderer->Render(speaker->out.data(), frames, Ns(now_ms));
  return speaker->out.data();
}

// How many changes the last render placed late, for the page's figures.
EMSCRIPTEN_KEEPALIVE int tone_last_late() { return speaker->report.late; }

// Nothing sounds and no change waits: the page may let the audio rest.
EMSCRIPTEN_KEEPALIVE int tone_idle() { return speaker->renderer->Idle(); }

// The audio rested and runs on from page-clock time now_ms.
EMSCRIPTEN_KEEPALIVE void tone_resume(double now_ms) { speaker->renderer->Resume(Ns(now_ms)); }

}  // extern "C"
