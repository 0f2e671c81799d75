// A first-order high-pass at about 1 Hz: takes off the small DC of odd
// divisors (the timer's high half is one cycle longer) and lets the output
// settle back to exactly 0 after a tone, while bending the flat tops of the
// lowest key-map tone (19 Hz) by only a few per cent.
#pragma once

#include <cmath>
#include <numbers>

namespace zodaruv {

class DcBlocker {
 public:
  explicit DcBlocker(int sample_rate, double corner_hz = 1.0)
      : pole_(1 - 2 * std::numbers::pi * corner_hz / sample_rate) {}

  double operator()(double x) {
    y_ = x - x_ + pole_ * y_;
    x_ = x;
    return y_;
  }
  // Once input and output have both died away, the state is set to exact
  // zero so silence can be written without running the filter.
  bool Settled() {
    if (x_ != 0 || std::abs(y_) > 1e-9) return false;
    y_ = 0;
    return true;
  }

 private:
  double pole_;
  double x_ = 0, y_ = 0;
};

}  // namespace zodaruv
