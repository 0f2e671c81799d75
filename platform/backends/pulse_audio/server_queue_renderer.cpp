#include "platform/backends/pulse_audio/server_queue_renderer.h"

#include <algorithm>
#include <cmath>

namespace zodaruv {
namespace {

// How far ahead of where the server reads a rewritten stretch must start,
// for the server to have it before it reads there: a millisecond, since a
// note whose start the server had already read began with a click.
constexpr double kRewriteGuard = 48;

}  // namespace

double ServerQueueRenderer::LeadFor(int device_frames) const {
  // The margin for early callbacks also covers our thread waking late to
  // write a change over what waits.
  if (queued_ > 0) return EarlyMargin(rate_) + StreamClock::kTolerance + kRewriteGuard / 2;
  return ToneRenderer::LeadFor(device_frames);
}

void ServerQueueRenderer::QueueAtServer(int queued_frames) {
  if (queued_frames <= 0) return;
  const bool first = queued_ == 0;
  queued_ = queued_frames;
  if (first) SetLead(LeadFor(device_frames_));
}

void ServerQueueRenderer::Resume(std::int64_t now_ns) {
  ToneRenderer::Resume(now_ns);
  // What waits at the server was written before the stream rested; its
  // reads go on from the first of it, a request at a time, as if it had
  // just read one.
  if (queued_ > 0) clock_.Observe(wave_.Position() - queued_ + device_frames_, now_ns);
}

std::int64_t ServerQueueRenderer::LinePosition(int frames) const {
  // Once the server has what it asks for, `queued_` of it waits unread.
  return wave_.Position() + (queued_ > 0 ? frames - queued_ : 0);
}

Rewritten ServerQueueRenderer::Rewrite(std::int64_t now_ns, RenderReport& report) {
  const auto change = queue_.Peek();
  if (queued_ == 0 || !change || checkpoints_begin_ == checkpoints_end_) return {};
  const std::int64_t head = wave_.Position();
  if (WantedAt(*change) >= head) return {};  // the next Render places it
  const std::int64_t oldest = checkpoints_[checkpoints_begin_ % kCheckpoints].wave.Position();
  const double earliest = std::max(clock_.SampleAt(now_ns) + kRewriteGuard, static_cast<double>(oldest));
  const double at = Place(*change, earliest, report);
  queue_.Pop();
  // Those missed with it go where it went, so that a note that began and
  // ended while the stream stood still is not heard as a scrap.
  while (const auto next = queue_.Peek()) {
    if (!Missed(*next, earliest)) break;
    Place(*next, earliest, report);
    queue_.Pop();
  }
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

void ServerQueueRenderer::Placed(double at, std::uint32_t divisor) {
  placed_[placed_end_++ % kHistory] = {at, divisor};
  // A checkpoint whose changes have left the history can no longer be
  // rendered again from.
  while (checkpoints_begin_ < checkpoints_end_ &&
         placed_end_ - checkpoints_[checkpoints_begin_ % kCheckpoints].applied > kHistory)
    ++checkpoints_begin_;
}

void ServerQueueRenderer::SaveCheckpoint() {
  if (checkpoints_end_ - checkpoints_begin_ == kCheckpoints) ++checkpoints_begin_;
  Checkpoint& c = checkpoints_[checkpoints_end_++ % kCheckpoints];
  wave_.Save(c.wave);
  c.applied = applied_;
}

void ServerQueueRenderer::RenderSpan(float* out, int frames, RenderReport& report) {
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

void ServerQueueRenderer::TakeChanges(double start, double end, RenderReport& report) {
  // Those placed before, where a stretch is rendered again, and one placed
  // ahead of what had been written.
  for (; applied_ < placed_end_; ++applied_) {
    const PlacedChange& p = placed_[applied_ % kHistory];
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
