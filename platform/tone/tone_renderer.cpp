#include "platform/tone/tone_renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/tone/band_limited_step.h"

namespace zodaruv {
namespace {

// A silence between notes shorter than this keeps its length whatever the
// line does.
constexpr double kShortSilenceS = 0.002;
// How long a stream that came back far off the line takes to run steady.
constexpr std::int64_t kCatchUpNs = 250'000'000;

}  // namespace

ToneRenderer::ToneRenderer(int sample_rate, int device_frames, ToneQueue& queue)
    : queue_(queue), rate_(sample_rate), clock_(sample_rate), wave_(sample_rate), device_frames_(device_frames) {
  // The next callback comes up to a device buffer after a change.
  lead_ = wanted_lead_ = device_frames + EarlyMargin(sample_rate) + StreamClock::kTolerance;
}

double ToneRenderer::LatencySamples() const { return lead_ + clock_.ExtraLead() + kStepHalfWidth; }

double ToneRenderer::LeadFor(int device_frames) const {
  return device_frames + EarlyMargin(rate_) + StreamClock::kTolerance;
}

void ToneRenderer::CoverDeviceFrames(int device_frames) {
  device_frames_ = device_frames;
  wanted_lead_ = LeadFor(device_frames);
}

void ToneRenderer::Resume(std::int64_t) {
  clock_ = StreamClock(rate_);
  late_shift_ = 0;  // the stream stood still while the host clock ran on
  line_before_.reset();
}

std::int64_t ToneRenderer::LinePosition(int) const { return wave_.Position(); }

RenderReport ToneRenderer::Render(float* out, int frames, std::int64_t now_ns) {
  RenderReport report;
  const std::int64_t position = LinePosition(frames);
  // Only across one long silence of the device's: a stream paced by real
  // time under a sped-up host clock falls as far behind bit by bit.
  const bool stood_still = now_ns - last_render_ns_ > AdriftNs();
  last_render_ns_ = now_ns;
  if (clock_.Started() && stood_still && position < clock_.SampleAt(now_ns) - AdriftSamples()) {
    // The stream fell behind the host clock: a new line from here, or every
    // note after would keep its distance off time.
    line_before_ = LineBefore{clock_, late_shift_, line_moved_ns_};
    clock_ = StreamClock(rate_);
    late_shift_ = 0;
    line_moved_ns_ = now_ns;
  } else if (line_before_ && now_ns - line_moved_ns_ < kCatchUpNs &&
             std::abs(static_cast<double>(position) - line_before_->clock.SampleAt(now_ns)) <=
                 ToneRenderer::LeadFor(device_frames_)) {
    // Only its callbacks stood still, not its reads (a server's main loop
    // starved while its real-time thread played on): it caught up onto the
    // old line, drawn through far more callbacks than the new one.
    clock_ = line_before_->clock;
    late_shift_ = line_before_->late_shift;
    line_moved_ns_ = line_before_->moved_ns;
    line_before_.reset();
  }
  clock_.Observe(position, now_ns);
  if (!wave_.Sounding()) lead_ = wanted_lead_;
  // A line just made from one callback follows a stream that catches up in
  // a burst, sounding or not: the note it cuts into ends at its time.
  if ((!wave_.Sounding() && queue_.Empty()) || now_ns - line_moved_ns_ < kCatchUpNs) Realign();
  RenderSpan(out, frames, report);
  return report;
}

void ToneRenderer::RenderSpan(float* out, int frames, RenderReport& report) {
  // In short blocks: a change may lie only so far ahead of the wave.
  constexpr int kBlockFrames = 64;
  while (frames > 0) {
    const std::int64_t position = wave_.Position();
    const int block = std::min(frames, kBlockFrames - static_cast<int>(position % kBlockFrames));
    TakeChanges(static_cast<double>(position), static_cast<double>(position + block), report);
    wave_.Render(out, block);
    out += block;
    frames -= block;
  }
}

void ToneRenderer::TakeChanges(double start, double end, RenderReport& report) {
  while (const auto change = queue_.Peek()) {
    if (WantedAt(*change) >= end) break;
    const double at = Place(*change, start, report);
    queue_.Pop();
    wave_.Change(at, change->divisor);
  }
}

double ToneRenderer::LineAt(const ToneChange& change) const {
  return clock_.SampleAt(change.at_ns) + lead_ + clock_.ExtraLead();
}

double ToneRenderer::WantedAt(const ToneChange& change) const {
  const double at = LineAt(change);
  const double gap = (change.at_ns - last_stamp_ns_) * 1e-9 * rate_;
  // A silence shorter than a few milliseconds keeps its length whatever
  // moved the line since: a late change, or a server that reads the stream
  // off where the line had it.
  if (last_stamp_ns_ != 0 && gap >= 0 && gap < kShortSilenceS * rate_) return std::max(at, last_at_ + gap);
  if (late_shift_ <= 0) return at;
  // Changes that went late moved the line later; once a note ends the line
  // goes back, but takes no more than half the silence before the next. A
  // device clock's drift, which the line follows too, is not held back.
  const double kept = std::min(gap, std::max(gap / 2, kShortSilenceS * rate_));
  return std::max(at, std::min(last_at_ + kept, at + late_shift_));
}

bool ToneRenderer::Missed(const ToneChange& change, double earliest) const {
  const double wanted = WantedAt(change);
  return wanted < earliest && (change.at_ns < line_moved_ns_ || wanted < earliest - AdriftSamples());
}

double ToneRenderer::Place(const ToneChange& change, double earliest, RenderReport& report) {
  ++report.changes;
  if (Missed(change, earliest)) {
    ++report.late;
    last_at_ = earliest;
    last_stamp_ns_ = change.at_ns;
    Placed(earliest, change.divisor);
    return earliest;
  }
  double at = LineAt(change);
  const double wanted = WantedAt(change);
  double shift = wanted - at;
  at = wanted;
  if (at < earliest) {
    // It came after its place: it goes at the earliest sample left, and the
    // changes after it keep their spacing from there.
    if (CountsAsLate(earliest - at)) ++report.late;
    shift += earliest - at;
    at = earliest;
  }
  if (shift > 0) clock_.FallBehind(shift);
  late_shift_ = (realigned_ ? 0 : late_shift_) + shift;
  realigned_ = false;
  last_at_ = at;
  last_stamp_ns_ = change.at_ns;
  Placed(at, change.divisor);
  // Between notes the line may follow the device clock again, without
  // touching a note's length.
  if (change.divisor == 0) Realign();
  return at;
}

void ToneRenderer::Realign() {
  clock_.Realign();
  realigned_ = true;
}

}  // namespace zodaruv
