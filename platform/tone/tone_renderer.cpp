#include "platform/tone/tone_renderer.h"

#include <algorithm>

#include "platform/tone/band_limited_step.h"

namespace zodaruv {
namespace {

// Callbacks may come this much earlier than the line the clock keeps,
// besides what a realignment leaves: about 1.3 ms.
double EarlyMargin(int sample_rate) { return sample_rate / 750.0; }

double Lead(int sample_rate, int device_frames) {
  return device_frames + EarlyMargin(sample_rate) + StreamClock::kTolerance;
}

}  // namespace

ToneRenderer::ToneRenderer(int sample_rate, int device_frames, ToneQueue& queue)
    : queue_(queue),
      rate_(sample_rate),
      clock_(sample_rate),
      wave_(sample_rate),
      lead_(Lead(sample_rate, device_frames)),
      wanted_lead_(lead_) {}

double ToneRenderer::LatencySamples() const { return lead_ + clock_.ExtraLead() + kStepHalfWidth; }

void ToneRenderer::CoverDeviceFrames(int device_frames) { wanted_lead_ = Lead(rate_, device_frames); }

RenderReport ToneRenderer::Render(float* out, int frames, std::int64_t now_ns) {
  RenderReport report;
  clock_.Observe(wave_.Position(), now_ns);
  if (!wave_.Sounding()) lead_ = wanted_lead_;
  if (!wave_.Sounding() && queue_.Empty()) clock_.Realign();
  while (frames > 0) {
    const int block = std::min(frames, SquareWave::kMaxBlock);
    const double start = static_cast<double>(wave_.Position());
    const double end = start + block;
    while (const auto change = queue_.Peek()) {
      const double at = clock_.SampleAt(change->at_ns) + lead_ + clock_.ExtraLead();
      if (at >= end) break;
      if (report.changes++ == 0) report.first_stamp_ns = change->at_ns;
      wave_.Change(at, change->divisor);
      queue_.Pop();
      if (at < start) {
        ++report.late;
        clock_.FallBehind(start - at);
      }
      // Between notes the line may follow the device clock again, without
      // touching a note's length.
      if (change->divisor == 0) clock_.Realign();
    }
    wave_.Render(out, block);
    out += block;
    frames -= block;
  }
  return report;
}

}  // namespace zodaruv
