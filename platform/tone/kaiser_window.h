// The Kaiser window, for the speaker's band-limited step and for measuring
// its spectrum.
#pragma once

#include <algorithm>
#include <cmath>

namespace zodaruv {

// The modified Bessel function of the first kind, order 0, by its series.
inline double BesselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 64 && term > 1e-17 * sum; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}

// The window at r, from -1 at its left end to 1 at its right.
inline double KaiserWindow(double r, double beta) {
  return BesselI0(beta * std::sqrt(std::max(0.0, 1 - r * r))) / BesselI0(beta);
}

}  // namespace zodaruv
