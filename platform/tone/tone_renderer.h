// The output thread's side of the speaker: takes the changes due in each
// buffer from the queue and puts each at the stream sample of its stamp plus
// one fixed latency, so neither buffer boundaries nor callback jitter move it.
// An output whose samples can be written over at its server renders through
// a renderer of its own made from this one.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/tone/square_wave.h"
#include "platform/tone/stream_clock.h"
#include "platform/tone/tone_queue.h"

namespace zodaruv {

// What one buffer did with the changes, for figures.
struct RenderReport {
  int changes = 0;
  int late = 0;  // came after their place and went at the earliest sample left
};

class ToneRenderer {
 public:
  // `device_frames`: the device's buffer, which the latency must cover.
  ToneRenderer(int sample_rate, int device_frames, ToneQueue& queue);
  virtual ~ToneRenderer() = default;
  ToneRenderer(const ToneRenderer&) = delete;
  ToneRenderer& operator=(const ToneRenderer&) = delete;

  // The next `frames` samples, asked for at host time `now_ns`.
  RenderReport Render(float* out, int frames, std::int64_t now_ns);

  // From a change's stamp to the centre of its edge in the output, in samples:
  // one device buffer, a margin for early callbacks, the step's half width,
  // and for a device that runs fast what it would gain on a note.
  double LatencySamples() const;

  // Nothing sounds and no change waits.
  virtual bool Idle() const { return !wave_.Sounding() && queue_.Empty(); }
  // The stream stopped and runs on from host time `now_ns`: a new line from
  // the stream to the host clock.
  virtual void Resume(std::int64_t now_ns);
  // The device has come to ask for `device_frames` at once, more or less
  // than the latency covers: it covers that, from the next silence on, so
  // that no sounding note changes its length.
  void CoverDeviceFrames(int device_frames);

 protected:
  // The stream sample the line passes at the Render of `frames` now.
  virtual std::int64_t LinePosition(int frames) const;
  // From a change's stamp to its place on the line, for a device that asks
  // for `device_frames` at once.
  virtual double LeadFor(int device_frames) const;
  virtual void RenderSpan(float* out, int frames, RenderReport& report);
  // Those of the queue's changes that fall in [start, end), into the wave.
  virtual void TakeChanges(double start, double end, RenderReport& report);
  // A change that went this many samples after its place is told of as
  // late.
  virtual bool CountsAsLate(double /*samples*/) const { return true; }
  // A change has been placed at stream sample `at`.
  virtual void Placed(double /*at*/, std::uint32_t /*divisor*/) {}

  // Where a change would go on the line as it is.
  double WantedAt(const ToneChange& change) const;
  // Its place went by before `earliest` while the stream stood still, or
  // long before:
  // it goes at `earliest` with the line left where it is, so a note wholly
  // in the gap is not heard and one that outlasts it ends at its time.
  bool Missed(const ToneChange& change, double earliest) const;
  // Puts it no earlier than `earliest`, moving the line where it must; for
  // the wave to take in the order placed.
  double Place(const ToneChange& change, double earliest, RenderReport& report);
  // The lead from now on.
  void SetLead(double lead) { lead_ = wanted_lead_ = lead; }
  // Host time of the last Render.
  std::int64_t LastRenderNs() const { return last_render_ns_; }
  // Host time of the last Render that made a new line.
  std::int64_t LineMovedNs() const { return line_moved_ns_; }
  // What placing changes moves on the line, to be put back where changes
  // placed since are taken back.
  struct Placement {
    StreamClock clock;
    double last_at;
    std::int64_t last_stamp_ns;
    double late_shift;
    bool realigned;
  };
  Placement SavePlacement() const { return {clock_, last_at_, last_stamp_ns_, late_shift_, realigned_}; }
  void RestorePlacement(const Placement& p) {
    clock_ = p.clock, last_at_ = p.last_at, last_stamp_ns_ = p.last_stamp_ns, late_shift_ = p.late_shift;
    realigned_ = p.realigned;
  }
  // Farther than this behind the line, in samples, a callback or a change
  // is no longer jitter or a late thread but a stream that stood still (a
  // server stopped and let go on, a device that stalled). A second: a
  // device paced by real time under a host clock sped up many times lags
  // a few hundred milliseconds within one note.
  virtual double AdriftSamples() const { return 1.0 * rate_; }
  // The same on the host clock.
  double AdriftNs() const { return AdriftSamples() * 1e9 / rate_; }

  ToneQueue& queue_;
  int rate_;
  StreamClock clock_;
  SquareWave wave_;
  int device_frames_;  // asked for at once

 private:
  // Where a change's stamp falls on the line, with the lead.
  double LineAt(const ToneChange& change) const;
  void Realign();

  double lead_ = 0;  // stamp to stream sample
  double wanted_lead_ = 0;
  double last_at_ = 0;  // the last change taken, and its stamp
  std::int64_t last_stamp_ns_ = 0;
  double late_shift_ = 0;           // how far late changes have moved the line
  std::int64_t line_moved_ns_ = 0;  // the stream last came back far off it
  // The line before that, while the stream may yet catch up onto it.
  struct LineBefore {
    StreamClock clock;
    double late_shift;
    std::int64_t moved_ns;
  };
  std::optional<LineBefore> line_before_;
  std::int64_t last_render_ns_ = 0;
  bool realigned_ = false;  // since the last change
};

// Callbacks may come this much earlier than the line the clock keeps,
// besides what a realignment leaves: about 1.3 ms.
inline double EarlyMargin(int sample_rate) { return sample_rate / 750.0; }

}  // namespace zodaruv
