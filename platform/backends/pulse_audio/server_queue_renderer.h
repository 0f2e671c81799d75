// The speaker rendered for a stream whose samples wait at a server that
// lets them be written over until it reads them. The latency need not
// cover that wait: a change goes just ahead of where the server reads, and
// what has been written from there on is rendered again with it (Rewrite).
// The server's buffer can then be as deep as a busy machine needs without
// delaying a note.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/tone/tone_renderer.h"

namespace zodaruv {

// Samples that replace what was written to the output from stream sample
// `from` on (counted from the first sample rendered).
struct Rewritten {
  std::int64_t from = 0;
  const float* samples = nullptr;
  int frames = 0;
};

class ServerQueueRenderer final : public ToneRenderer {
 public:
  using ToneRenderer::ToneRenderer;

  // Once the server has what it asked for, `queued_frames` of the stream
  // wait there unread. From the first call on, the stream's line is where
  // the server reads, not where it is written, and a change goes just ahead
  // of it; later calls tell a new depth, once the server has it.
  void QueueAtServer(int queued_frames);
  // The changes that have come since the last Render and lie in what has
  // been written, put in it: the stream rendered again from the first sample
  // they change to the end of what has been written. Empty where the server
  // cannot be written over or nothing changed there.
  Rewritten Rewrite(std::int64_t now_ns, RenderReport& report);
  // A server's reads go on from what waits there, so its line starts at once.
  void Resume(std::int64_t now_ns) override;

 private:
  static constexpr int kCheckpointFrames = 64;
  // Together they reach back further than the deepest server buffer, and
  // no further than the wave can be restored.
  static constexpr int kCheckpoints = 64;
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
  double LeadFor(int device_frames) const override;
  void RenderSpan(float* out, int frames, RenderReport& report) override;
  void TakeChanges(double start, double end, RenderReport& report) override;
  void Placed(double at, std::uint32_t divisor) override;
  void SaveCheckpoint();

  int queued_ = 0;  // 0: nothing written can be written over
  // Changes placed, and the wave's state every kCheckpointFrames, as far
  // back as a server can be written over.
  std::array<PlacedChange, kHistory> placed_{};
  std::uint64_t placed_end_ = 0;
  std::uint64_t applied_ = 0;  // of placed_, in the wave
  std::array<Checkpoint, kCheckpoints> checkpoints_{};
  std::uint64_t checkpoints_begin_ = 0, checkpoints_end_ = 0;
  std::vector<float> rewritten_ = std::vector<float>(kCheckpoints * kCheckpointFrames);
};

}  // namespace zodaruv
