#include "platform/backends/pulse_audio/server_queue_renderer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zodaruv {
namespace {

// How far ahead of where the server reads a stretch placed at a position of
// the stream must start, for the server to have it before it reads there: a
// millisecond, since a note whose start the server had already read began
// with a click.
constexpr double kRewriteGuard = 48;
// A running server asks once a request's length (1 ms for PulseAudio, a
// quantum for PipeWire's service); one that has not for three of them, or
// 4 ms, stands still (stopped, its loop starved): what is written now it
// would take only once it goes on, when the note's time may be gone. The
// change waits for it to ask.
constexpr int kStandsStillRequests = 3;
constexpr std::int64_t kStandsStillLeastNs = 4'000'000;

}  // namespace

double ServerQueueRenderer::LeadFor(int device_frames) const {
  // A change goes where the server reads when the write reaches it, so the
  // lead need only cover our thread's waking for it.
  if (queued_ > 0) return StreamClock::kTolerance;
  return ToneRenderer::LeadFor(device_frames);
}

std::int64_t ServerQueueRenderer::ServerHead(std::int64_t server_frames) {
  const std::int64_t ahead = server_frames - wave_.Position();
  const std::int64_t later = server_head_known_ ? ahead - server_ahead_ : 0;
  server_head_known_ = true;
  awaiting_server_head_ = false;
  unanswered_ = false;
  server_ahead_ = ahead;
  if (later != 0) clock_.ReadsLater(static_cast<double>(later));
  return later;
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
  resuming_ = true;
}

std::int64_t ServerQueueRenderer::LinePosition(int frames) const {
  // Once the server has what it asks for, `queued_` of it waits unread.
  return wave_.Position() + (queued_ > 0 ? frames - queued_ : 0);
}

double ServerQueueRenderer::AdriftSamples() const {
  // A server that asked for nothing for a tenth of a second stopped and
  // went on (SIGSTOP, a hung daemon); what fell in that gap is gone.
  return queued_ > 0 ? 0.1 * rate_ : ToneRenderer::AdriftSamples();
}

std::int64_t ServerQueueRenderer::StandsStillNs() const {
  return std::max<std::int64_t>(
      kStandsStillLeastNs, kStandsStillRequests * static_cast<std::int64_t>(device_frames_) * 1'000'000'000 / rate_);
}

std::optional<ToneChange> ServerQueueRenderer::NextChange() {
  if (retaken_next_ < retaken_.size()) return retaken_[retaken_next_];
  return queue_.Peek();
}

void ServerQueueRenderer::TakeChange() {
  if (retaken_next_ < retaken_.size()) {
    if (++retaken_next_ == retaken_.size()) retaken_.clear(), retaken_next_ = 0;
    return;
  }
  queue_.Pop();
}

std::int64_t ServerQueueRenderer::TakeBackDueNs() const {
  // Not sooner: a loaded server answers late now and then, and one taken
  // back from a server that had it was heard cut and then again.
  return unanswered_ ? unanswered_ns_ + static_cast<std::int64_t>(AdriftNs()) : INT64_MAX;
}

Rewritten ServerQueueRenderer::TakeBack(std::int64_t now_ns, RenderReport& report) {
  if (now_ns < TakeBackDueNs()) return {};
  unanswered_ = false;
  // Not once the server has asked since, or more has been placed after.
  if (LastRenderNs() != unanswered_render_ns_ || placed_end_ != unanswered_placed_ + unanswered_changes_.size() ||
      !unanswered_placement_)
    return {};
  RestorePlacement(*unanswered_placement_);
  // Its changes wait again, before any taken back earlier and not yet
  // placed, and the queue's.
  retaken_.erase(retaken_.begin(), retaken_.begin() + static_cast<std::ptrdiff_t>(retaken_next_));
  retaken_.insert(retaken_.begin(), unanswered_changes_.begin(), unanswered_changes_.end());
  retaken_next_ = 0;
  placed_end_ = unanswered_placed_;
  taking_back_ = true;
  const Rewritten rewritten = RenderAgainFrom(unanswered_from_, true, report);
  taking_back_ = false;
  return rewritten;
}

Rewritten ServerQueueRenderer::Rewrite(std::int64_t now_ns, RenderReport& report, bool asked) {
  const bool resuming = std::exchange(resuming_, false);
  const std::int64_t quiet_ns = now_ns - LastRenderNs();
  // Not while it stands still; and when it first asks again, not before
  // the next Render has put the line right, so that a note whose time went
  // by meanwhile is not heard late.
  if (!resuming && LastRenderNs() != 0 && (asked ? quiet_ns > AdriftNs() : quiet_ns > StandsStillNs())) return {};
  // Nor from a line made when it asked again, until it is back at its
  // pace: a server whose main loop was starved while its real-time thread
  // played on asks for a request or two first and for the rest of what it
  // played in a burst after, which moves the line on.
  if (LastRenderNs() != 0 && now_ns - LineMovedNs() < StandsStillNs()) return {};
  const auto change = NextChange();
  if (queued_ == 0 || !change || checkpoints_begin_ == checkpoints_end_ || awaiting_server_head_) return {};
  const std::int64_t head = wave_.Position();
  const double wanted = WantedAt(*change);
  if (wanted >= head) return {};  // the next Render places it
  const std::int64_t oldest = checkpoints_[checkpoints_begin_ % kCheckpoints].wave.Position();
  const double read = clock_.ReadAt(now_ns);
  // Out of silence a change goes where the server reads when the write
  // reaches it, however late its loop passes the write on; the note that
  // wakes a resting stream too, written once the stream runs on, which the
  // server reads on from where it stopped. Close behind a sound it goes
  // at its position in the stream instead, with room for the write to get
  // there first: the server reads in steps as coarse as its requests, and a
  // stretch put where it happens to read would move the sound's end by as
  // much.
  const bool from_read =
      server_head_known_ && (resuming || QuietBefore(std::max(wanted, read), device_frames_ + StreamClock::kTolerance));
  const double earliest = std::max(read + (from_read ? 0 : kRewriteGuard), static_cast<double>(oldest));
  const std::uint64_t placed_before = placed_end_;
  if (from_read) unanswered_placement_ = SavePlacement();
  unanswered_changes_.clear();
  unanswered_changes_.push_back(*change);
  bool all_kept = true;  // to be taken back
  const double at = Place(*change, earliest, report);
  TakeChange();
  // Those missed with it go where it went, so that a note that began and
  // ended while the stream stood still is not heard as a scrap.
  while (const auto next = NextChange()) {
    if (!Missed(*next, earliest)) break;
    if (unanswered_changes_.size() < unanswered_changes_.capacity())
      unanswered_changes_.push_back(*next);
    else
      all_kept = false;
    Place(*next, earliest, report);
    TakeChange();
  }
  // Where nothing has been written yet, the next Render puts it in.
  if (at >= head) return {};
  const Rewritten rewritten = RenderAgainFrom(at, from_read, report);
  // From where it reads, right there: the silence we would have it read
  // first is no use to anyone, and where the write really went it tells.
  awaiting_server_head_ = from_read;
  unanswered_ = from_read && all_kept;
  unanswered_ns_ = now_ns;
  unanswered_from_ = at;
  unanswered_placed_ = placed_before;
  unanswered_render_ns_ = LastRenderNs();
  return rewritten;
}

Rewritten ServerQueueRenderer::RenderAgainFrom(double at, bool from_read, RenderReport& report) {
  const std::int64_t head = wave_.Position();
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
  return {first, rewritten_.data() + (first - start), static_cast<int>(head - first), from_read, first + server_ahead_};
}

bool ServerQueueRenderer::QuietBefore(double at, double span) const {
  if (placed_end_ == 0) return !wave_.Sounding();
  const PlacedChange& last = placed_[(placed_end_ - 1) % kHistory];
  return last.divisor == 0 && last.at <= at - span;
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
  if (taking_back_) return;
  while (const auto change = NextChange()) {
    const double wanted = WantedAt(*change);
    if (wanted >= end) break;
    // One that came while this was being rendered, with its place in what
    // the server holds already: the next Rewrite puts it there.
    if (queued_ > 0 && wanted < start) break;
    const double at = Place(*change, start, report);
    TakeChange();
    wave_.Change(at, change->divisor);
    applied_ = placed_end_;
  }
}

}  // namespace zodaruv
