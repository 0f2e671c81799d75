/*
 * Weights the samples with a Kaiser window, transforms them in place, and scales the lower half of
 * the bins by the sum of the weights.
 */
#include "bench/audio/spectrum.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <utility>

#include "platform/tone/kaiser_window.h"

namespace zodaruv {
namespace {

void Fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  // Moves each element to its bit-reversed index, as the in-place passes below need: for n = 8, 1
  // swaps with 4 and 3 with 6. Testing i < j keeps a pair from being swapped back.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const auto step = std::polar(1.0, -2 * std::numbers::pi / static_cast<double>(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1;
      for (std::size_t k = 0; k < len / 2; ++k, w *= step) {
        const auto u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

}  // namespace

std::vector<double> MagnitudeSpectrum(const std::vector<float>& x) {
  constexpr double kBeta = 16;
  const std::size_t n = x.size();
  std::vector<std::complex<double>> a(n);
  double gain = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double r = 2.0 * i / (n - 1) - 1;
    const double w = KaiserWindow(r, kBeta);
    a[i] = x[i] * w;
    gain += w;
  }
  Fft(a);
  std::vector<double> magnitude(n / 2 + 1);
  // A real sine splits evenly between bins k and n - k, hence the factor 2.
  for (std::size_t k = 0; k <= n / 2; ++k) magnitude[k] = 2 * std::abs(a[k]) / gain;
  return magnitude;
}

}  // namespace zodaruv
