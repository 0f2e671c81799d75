// What a server asks for at once in its steady run, from the sizes of its
// requests. PipeWire's service asks for a whole quantum of its graph each
// time, which may be longer than the request it granted; any server asks
// for more once after a start, a stall or an underflow, to fill its buffer
// again. Only a run of requests all larger than the size covered so far
// shows a larger period; one refill, or a few on a busy machine, do not.
#pragma once

#include <algorithm>
#include <limits>

namespace zodaruv {

class SteadyRequest {
 public:
  static constexpr int kRun = 8;

  explicit SteadyRequest(int covered_frames) : covered_(covered_frames) {}

  // A request of `frames`; true when it ends a run that makes Covered() grow.
  bool Observe(int frames) {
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
  // The most the server has been seen to ask for at once, steadily.
  int Covered() const { return covered_; }

 private:
  int covered_;
  int run_ = 0;
  int smallest_ = std::numeric_limits<int>::max();
};

}  // namespace zodaruv
