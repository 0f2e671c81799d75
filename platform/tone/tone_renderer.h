// The audio callback's side of the speaker: takes the changes due in each
// buffer from the queue and puts each at the stream sample of its stamp plus
// one fixed latency, so neither buffer boundaries nor callback jitter move it.
//
// Where the output's samples wait at a server that lets them be written over
// until it reads them, the latency need not cover that wait: a change goes
// just ahead of where the server reads, and what has been written from there
// on is rendered again with it (Rewrite). The server's buffer can then be as
// deep as a busy machine needs without delaying a note.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/tone/square_wave.h"
#include "platform/tone/stream_clock.h"
#include "platform/tone/tone_queue.h"

namespace zodaruv {

// Samples that replace what was written to the output from stream sample
// `from` on (counted from the first sample rendered).
struct Rewritten {
  std::int64_t from = 0;
  const float* samples = nullptr;
  int frames = 0;
};

// What one buffer did with the changes, for figures.
struct RenderReport {
  int changes = 0;
  int late = 0;                     // came after their place and went at the earliest sample left
  std::int64_t first_stamp_ns = 0;  // of the first change taken in this buffer
};

class ToneRenderer {
 public:
  // `device_frames`: the device's buffer, which the latency must cover.
  ToneRenderer(int sample_rate, int device_frames, ToneQueue& queue);

  RenderReport Render(float* out, int frames, std::int64_t now_ns);

  // The output's samples wait at a server that lets them be written over
  // until it reads them, and once it has what it asked for, `queued_frames`
  // of them wait there unread. From the first call on, the stream's line is
  // where the server reads, not where it is written, and a change goes just
  // ahead of it; later calls tell a new depth, once the server has it.
  void QueueAtServer(int queued_frames);
  // The changes that have come since the last Render and lie in what has
  // been written, put in it: the stream rendered again from the first sample
  // they change to the end of what has been written. Empty where the server
  // cannot be written over or nothing changed there.
  Rewritten Rewrite(std::int64_t now_ns, RenderReport& report);

  // From a change's stamp to the centre of its edge in the output, in samples:
  // one device buffer (none where the line is where a server reads), a
  // margin for early callbacks, the step's half width, and for a device that
  // runs fast what it would gain on a note.
  double LatencySamples() const;

  // Nothing sounds and no change waits.
  bool Idle() const { return !wave_.Sounding() && queue_.Empty(); }
  // The stream stopped and runs on from host time `now_ns`: a new line from
  // the stream to the host clock. A server's reads go on from what waits
  // there, so its line starts at once.
  void Resume(std::int64_t now_ns);
  // The device has come to ask for `device_frames` at once, more or less
  // than the latency covers: it covers that, from the next silence on, so
  // that no sounding note changes its length.
  void CoverDeviceFrames(int device_frames);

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
  struct Placed {
    double at;
    std::uint32_t divisor;
  };

  void RenderSpan(float* out, int frames, RenderReport& report);
  void TakeChanges(double start, double end, RenderReport& report);
  // Where a change's stamp falls on the line, with the lead.
  double LineAt(const ToneChange& change) const;
  // Where a change would go on the line as it is.
  double WantedAt(const ToneChange& change) const;
  // Puts it no earlier than `earliest`, moving the line where it must; for
  // the wave to take in the order placed.
  double Place(const ToneChange& change, double earliest, RenderReport& report);
  void SaveCheckpoint();
  void Realign();

  ToneQueue& queue_;
  int rate_;
  StreamClock clock_;
  SquareWave wave_;
  int device_frames_;  // asked for at once
  int queued_ = 0;     // 0: nothing written can be written over
  double lead_;        // stamp to stream sample
  double wanted_lead_;

  // Changes placed, and the wave's state every kCheckpointFrames, as far
  // back as a server can be written over.
  std::array<Placed, kHistory> placed_{};
  std::uint64_t placed_end_ = 0;
  std::uint64_t applied_ = 0;  // of placed_, in the wave
  double last_at_ = 0;         // the last change taken, and its stamp
  std::int64_t last_stamp_ns_ = 0;
  double late_shift_ = 0;   // how far late changes have moved the line
  bool realigned_ = false;  // since the last change
  std::array<Checkpoint, kCheckpoints> checkpoints_{};
  std::uint64_t checkpoints_begin_ = 0, checkpoints_end_ = 0;
  std::vector<float> rewritten_;
};

}  // namespace zodaruv
