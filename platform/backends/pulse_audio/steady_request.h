// What a server asks for at once in its steady run, from the sizes of its
// requests. PipeWire's service asks for a whole quantum of its graph each
// time, which may be longer than the request it granted; any server asks
// for more once after a start, a stall or an underflow, to fill its buffer
// again. Only a run of requests all larger than the size covered so far
// shows a larger period; one refill, or a few on a busy machine, do not.
// When the stream's buffer shrinks, PulseAudio's requests shrink with it: a
// run of requests all smaller than the size covered, soon after, brings it
// down again, never below the granted request.
#pragma once

#include <algorithm>
#include <limits>

namespace zodaruv {

class SteadyRequest {
 public:
  static constexpr int kRun = 8;
  // How many requests after a shrink may bring the size down.
  static constexpr int kShrinkWindow = 4 * kRun;

  explicit SteadyRequest(int granted_frames) : granted_(granted_frames), covered_(granted_frames) {}

  // The stream's buffer was made smaller.
  void BufferShrank() {
    shrink_left_ = kShrinkWindow;
    smaller_run_ = 0;
    largest_ = 0;
  }

  // A request of `frames`; true when it ends a run that changes Covered().
  bool Observe(int frames) { return Shrinks(frames) || Grows(frames); }
  // The most the server has been seen to ask for at once, steadily.
  int Covered() const { return covered_; }

 private:
  bool Grows(int frames) {
    if (frames <= covered_) {
      run_ = 0;
      smallest_ = std::numeric_limits<int>::max();
      return false;
    }
    smallest_ = std::min(smallest_, frames);
    if (++run_ < kRun) return false;
    covered_ = smallest_;
    run_ = 0;
    smallest_ = std::numeric_limits<int>::max();
    return true;
  }

  bool Shrinks(int frames) {
    if (shrink_left_ == 0) return false;
    --shrink_left_;
    if (frames >= covered_ || covered_ == granted_) {
      smaller_run_ = 0;
      largest_ = 0;
      return false;
    }
    largest_ = std::max(largest_, frames);
    if (++smaller_run_ < kRun) return false;
    covered_ = std::max(largest_, granted_);
    shrink_left_ = 0;
    return true;
  }
  int granted_;
  int covered_;
  int run_ = 0;  // requests larger than covered, in a row
  int smallest_ = std::numeric_limits<int>::max();
  int shrink_left_ = 0;
  int smaller_run_ = 0;  // requests smaller than covered, in a row
  int largest_ = 0;
};

}  // namespace zodaruv
