#include "platform/tone/tone_renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/tone/band_limited_step.h"

namespace zodaruv {
namespace {

// Callbacks may come this much earlier than the line the clock keeps,
// besides what a realignment leaves: about 1.3 ms. Where changes are
// written over what waits at a server, the same margin covers our thread
// waking late to write them.
double EarlyMargin(int sample_rate) { return sample_rate / 750.0; }

// Where the line is the stream's write position, the next callback comes
// up to a device buffer after a change; where it is the server's read
// position, only the margins are needed.
double Lead(int sample_rate, int device_frames) {
  return device_frames + EarlyMargin(sample_rate) + StreamClock::kTolerance;
}
// How far ahead of where the server reads a rewritten stretch must start,
// for the server to have it before it reads there: a millisecond, since a
// note whose start the server had already read begins with a click.
constexpr double kRewriteGuard = 48;

double RewriteLead(int sample_rate) { return EarlyMargin(sample_rate) + StreamClock::kTolerance + kRewriteGuard / 2; }

// A silence between notes shorter than this keeps its length whatever the
// line does.
constexpr double kShortSilenceS = 0.002;

}  // namespace

ToneRenderer::ToneRenderer(int sample_rate, int device_frames, ToneQueue& queue)
    : queue_(queue),
      rate_(sample_rate),
      clock_(sample_rate),
      wave_(sample_rate),
      device_frames_(device_frames),
      lead_(Lead(sample_rate, device_frames)),
      wanted_lead_(lead_),
      rewritten_(kCheckpoints * kCheckpointFrames) {}

double ToneRenderer::LatencySamples() const { return lead_ + clock_.ExtraLead() + kStepHalfWidth; }

void ToneRenderer::CoverDeviceFrames(int device_frames) {
  device_frames_ = device_frames;
  if (queued_ == 0) wanted_lead_ = Lead(rate_, device_frames);
}

void ToneRenderer::QueueAtServer(int queued_frames) {
  if (queued_frames <= 0) return;
  if (queued_ == 0) lead_ = wanted_lead_ = RewriteLead(rate_);
  queued_ = queued_frames;
}

void ToneRenderer::Resume(std::int64_t now_ns) {
  clock_ = StreamClock(rate_);
  late_shift_ = 0;  // the stream stood still while the host clock ran on
  // What waits at the server was written before the stream rested; its
  // reads go on from the first of it, a request at a time, as if it had
  // just read one.
  if (queued_ > 0) clock_.Observe(wave_.Position() - queued_ + device_frames_, now_ns);
}

RenderReport ToneRenderer::Render(float* out, int frames, std::int64_t now_ns) {
  RenderReport report;
  // Once the server has what it asks for, `queued_` of it waits unread.
  clock_.Observe(wave_.Position() + (queued_ > 0 ? frames - queued_ : 0), now_ns);
  if (!wave_.Sounding()) lead_ = wanted_lead_;
  if (!wave_.Sounding() && queue_.Empty()) Realign();
  RenderSpan(out, frames, report);
  return report;
}

Rewritten ToneRenderer::Rewrite(std::int64_t now_ns, RenderReport& report) {
  const auto change = queue_.Peek();
  if (queued_ == 0 || !change || checkpoints_begin_ == checkpoints_end_) return {};
  const std::int64_t head = wave_.Position();
  if (WantedAt(*change) >= head) return {};  // the next Render places it
  const std::int64_t oldest = checkpoints_[checkpoints_begin_ % kCheckpoints].wave.Position();
  const double at =
      Place(*change, std::max(clock_.SampleAt(now_ns) + kRewriteGuard, static_cast<double>(oldest)), report);
  queue_.Pop();
  // Where nothing has been written yet, the next Render puts it in.
  if (at >= head) return {};
  // Back to the last checkpoint at or before the change; what came after it
  // no longer holds.
  while (checkpoints_end_ - checkpoints_begin_ > 1 &&
         checkpoints_[(checkpoints_end_ - 1) % kCheckpoints].wave.Position() > at)
    --checkpoints_end_;
  const Checkpoint& from = checkpoints_[--checkpoints_end_ % kCheckpoints];
  applied_ = from.applied;
  wave_.Restore(from.wave);
  const std::int64_t start = from.wave.Position();
  RenderSpan(rewritten_.data(), static_cast<int>(head - start), report);
  // The samples before the change are as they were.
  const std::int64_t first = std::max(start, static_cast<std::int64_t>(std::floor(at)));
  return {first, rewritten_.data() + (first - start), static_cast<int>(head - first)};
}

double ToneRenderer::LineAt(const ToneChange& change) const {
  return clock_.SampleAt(change.at_ns) + lead_ + clock_.ExtraLead();
}

double ToneRenderer::WantedAt(const ToneChange& change) const {
  const double at = LineAt(change);
  if (late_shift_ <= 0) return at;
  // Changes that went late moved the line later; once a note ends the line
  // goes back, but takes no more than half the silence before the next, and
  // nothing of a silence shorter than a few milliseconds. A device clock's
  // drift, which the line follows too, is not held back.
  const double gap = (change.at_ns - last_stamp_ns_) * 1e-9 * rate_;
  const double kept = std::min(gap, std::max(gap / 2, kShortSilenceS * rate_));
  return std::max(at, std::min(last_at_ + kept, at + late_shift_));
}

double ToneRenderer::Place(const ToneChange& change, double earliest, RenderReport& report) {
  if (report.changes++ == 0) report.first_stamp_ns = change.at_ns;
  double at = LineAt(change);
  const double wanted = WantedAt(change);
  double shift = wanted - at;
  at = wanted;
  if (at < earliest) {
    // It came after its place: it goes at the earliest sample left, and the
    // changes after it keep their spacing from there.
    ++report.late;
    shift += earliest - at;
    at = earliest;
  }
  if (shift > 0) clock_.FallBehind(shift);
  late_shift_ = (realigned_ ? 0 : late_shift_) + shift;
  realigned_ = false;
  last_at_ = at;
  last_stamp_ns_ = change.at_ns;
  placed_[placed_end_++ % kHistory] = {at, change.divisor};
  // A checkpoint whose changes have left the history can no longer be
  // rendered again from.
  while (checkpoints_begin_ < checkpoints_end_ &&
         placed_end_ - checkpoints_[checkpoints_begin_ % kCheckpoints].applied > kHistory)
    ++checkpoints_begin_;
  // Between notes the line may follow the device clock again, without
  // touching a note's length.
  if (change.divisor == 0) Realign();
  return at;
}

void ToneRenderer::Realign() {
  clock_.Realign();
  realigned_ = true;
}

void ToneRenderer::SaveCheckpoint() {
  if (checkpoints_end_ - checkpoints_begin_ == kCheckpoints) ++checkpoints_begin_;
  Checkpoint& c = checkpoints_[checkpoints_end_++ % kCheckpoints];
  wave_.Save(c.wave);
  c.applied = applied_;
}

void ToneRenderer::RenderSpan(float* out, int frames, RenderReport& report) {
  while (frames > 0) {
    const std::int64_t position = wave_.Position();
    const int into = static_cast<int>(position % kCheckpointFrames);
    if (into == 0) SaveCheckpoint();
    const int block = std::min(frames, kCheckpointFrames - into);
    TakeChanges(static_cast<double>(position), static_cast<double>(position + block), report);
    wave_.Render(out, block);
    out += block;
    frames -= block;
  }
}

void ToneRenderer::TakeChanges(double start, double end, RenderReport& report) {
  // Those placed before, where a stretch is rendered again, and one placed
  // ahead of what had been written.
  for (; applied_ < placed_end_; ++applied_) {
    const Placed& p = placed_[applied_ % kHistory];
    if (p.at >= end) return;
    wave_.Change(p.at, p.divisor);
  }
  while (const auto change = queue_.Peek()) {
    const double wanted = WantedAt(*change);
    if (wanted >= end) break;
    // One that came while this was being rendered, with its place in what
    // the server holds already: the next Rewrite puts it there.
    if (queued_ > 0 && wanted < start) break;
    const double at = Place(*change, start, report);
    queue_.Pop();
    wave_.Change(at, change->divisor);
    applied_ = placed_end_;
  }
}

}  // namespace zodaruv
