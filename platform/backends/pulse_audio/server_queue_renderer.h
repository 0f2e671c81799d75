// The speaker rendered for a stream whose samples wait at a server that
// lets them be written over until it reads them. The latency need not
// cover that wait: a change is written where the server reads when the
// write reaches it, and what has been written from there on is rendered
// again with it (Rewrite). A server whose own loop passes the write on late
// then plays the change late, never cut short. The server's buffer can be as
// deep as a busy machine needs without delaying a note.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/tone/tone_renderer.h"

namespace zodaruv {

// Samples that replace what was written to the output from stream sample
// `from` on (counted from the first sample rendered). At the server they go
// where it reads when the write reaches it, if `from_read`; else at frame
// `at_server` of its own count of the stream.
struct Rewritten {
  std::int64_t from = 0;
  const float* samples = nullptr;
  int frames = 0;
  bool from_read = false;
  std::int64_t at_server = 0;
};

class ServerQueueRenderer final : public ToneRenderer {
 public:
  using ToneRenderer::ToneRenderer;

  // How far behind what has been written it can render the stream again:
  // a change meant for further back in a deeper buffer would go late.
  static constexpr int kReachFrames = 16384;

  // Once the server has what it asked for, `queued_frames` of the stream
  // wait there unread. From the first call on, the stream's line is where
  // the server reads, not where it is written, and a change goes just ahead
  // of it; later calls tell a new depth, once the server has it.
  void QueueAtServer(int queued_frames);
  // The changes that have come since the last Render and lie in what has
  // been written, put in it: the stream rendered again from the first sample
  // they change to the end of what has been written. Empty where the server
  // cannot be written over or nothing changed there, and while it stands
  // still: `asked` says the server has just asked for more or answered.
  Rewritten Rewrite(std::int64_t now_ns, RenderReport& report, bool asked);
  // A write-over from where the server reads that it has not answered, nor
  // asked for more since, for a tenth of a second: a server that stopped
  // just before it came takes it only once it goes on, after the note's
  // time, and plays the note's first stretch then as a scrap. Taken back, the
  // stream from there again without its changes; they wait for the server
  // to ask, as those that come while it stands still do. Empty before
  // TakeBackDueNs or with nothing to take back.
  Rewritten TakeBack(std::int64_t now_ns, RenderReport& report);
  std::int64_t TakeBackDueNs() const;
  bool Idle() const override { return ToneRenderer::Idle() && retaken_next_ == retaken_.size(); }
  // The server tells where the stream written so far ends, in its own
  // count, which write-overs placed where it read have moved off ours. Its
  // first word sets where its count starts; after a write-over from where
  // it reads, no other is made until it tells. Returns the frames by which
  // that one went later than reckoned.
  std::int64_t ServerHead(std::int64_t server_frames);
  // A server's reads go on from what waits there, so its line starts at once.
  void Resume(std::int64_t now_ns) override;

 private:
  static constexpr int kCheckpointFrames = 64;
  static constexpr int kCheckpoints = kReachFrames / kCheckpointFrames;
  static constexpr int kHistory = 1024;
  struct Checkpoint {
    SquareWave::State wave;
    std::uint64_t applied;  // changes in the wave by then
  };
  struct PlacedChange {
    double at;
    std::uint32_t divisor;
  };

  std::int64_t LinePosition(int frames) const override;
  double AdriftSamples() const override;
  double LeadFor(int device_frames) const override;
  void RenderSpan(float* out, int frames, RenderReport& report) override;
  void TakeChanges(double start, double end, RenderReport& report) override;
  void Placed(double at, std::uint32_t divisor) override;
  void SaveCheckpoint();
  std::int64_t StandsStillNs() const;
  // The next change to place: one taken back first, then the queue's.
  std::optional<ToneChange> NextChange();
  void TakeChange();
  // The stream from `from` to what has been written rendered again from
  // the checkpoint before it with what has been placed, into rewritten_.
  Rewritten RenderAgainFrom(double from, bool from_read, RenderReport& report);
  // Nothing sounds from `span` samples before `at` on, in what has been
  // placed.
  bool QuietBefore(double at, double span) const;

  int queued_ = 0;  // 0: nothing written can be written over
  bool server_head_known_ = false;
  bool awaiting_server_head_ = false;
  bool resuming_ = false;          // until the write-over made as it runs on
  std::int64_t server_ahead_ = 0;  // the server's count less ours
  // Changes placed, and the wave's state every kCheckpointFrames, as far
  // back as a server can be written over.
  std::array<PlacedChange, kHistory> placed_{};
  std::uint64_t placed_end_ = 0;
  std::uint64_t applied_ = 0;  // of placed_, in the wave
  std::array<Checkpoint, kCheckpoints> checkpoints_{};
  std::uint64_t checkpoints_begin_ = 0, checkpoints_end_ = 0;
  std::vector<float> rewritten_ = std::vector<float>(kCheckpoints * kCheckpointFrames);
  // The write-over from where the server reads that it has not answered
  // yet: when it went, what had been placed before it, and its changes.
  bool unanswered_ = false;
  std::int64_t unanswered_ns_ = 0;
  double unanswered_from_ = 0;
  std::uint64_t unanswered_placed_ = 0;
  std::int64_t unanswered_render_ns_ = 0;
  std::optional<Placement> unanswered_placement_;
  std::vector<ToneChange> unanswered_changes_ = Reserved(kHistory);
  std::vector<ToneChange> retaken_ = Reserved(kHistory);
  std::size_t retaken_next_ = 0;
  bool taking_back_ = false;  // nothing from the queue while the stream is rendered again
  static std::vector<ToneChange> Reserved(std::size_t n) {
    std::vector<ToneChange> v;
    v.reserve(n);
    return v;
  }
};

}  // namespace zodaruv
