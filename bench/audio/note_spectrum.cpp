// A recorded note's spectrum beside a naive square wave's of the same
// pitch (edges on the nearest sample, unfiltered), for the benchmark's
// picture. Prints "HZ DB_NOTE DB_NAIVE" lines up to 24 kHz, in dB against
// each one's fundamental.
//
//   note_spectrum NOTE.raw HZ     (48 kHz mono f32, at least 8192 samples)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/audio/spectrum.h"
#include "tests/support/tone_analysis.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s NOTE.raw HZ\n", argv[0]);
    return 2;
  }
  constexpr std::size_t kLength = 8192;
  constexpr double kRate = 48000;
  std::vector<float> note = zodaruv::ReadRawSamples(argv[1], "f32");
  if (note.size() < kLength) {
    std::fprintf(stderr, "%s: %zu samples, fewer than %zu\n", argv[1], note.size(), kLength);
    return 1;
  }
  // The middle of the note, clear of its two ends.
  const std::size_t from = (note.size() - kLength) / 2;
  note = std::vector<float>(note.begin() + static_cast<std::ptrdiff_t>(from),
                            note.begin() + static_cast<std::ptrdiff_t>(from + kLength));
  const double hz = std::atof(argv[2]);
  std::vector<float> naive(kLength);
  for (std::size_t i = 0; i < kLength; ++i)
    naive[i] = std::fmod(hz * static_cast<double>(i) / kRate, 1.0) < 0.5 ? 0.5f : -0.5f;
  const std::vector<double> a = zodaruv::MagnitudeSpectrum(note), b = zodaruv::MagnitudeSpectrum(naive);
  const double a0 = *std::max_element(a.begin(), a.end()), b0 = *std::max_element(b.begin(), b.end());
  auto db = [](double v, double ref) { return 20 * std::log10(std::max(v / ref, 1e-12)); };
  for (std::size_t k = 1; k < a.size(); ++k)
    std::printf("%.2f %.2f %.2f\n", static_cast<double>(k) * kRate / kLength, db(a[k], a0), db(b[k], b0));
  return 0;
}
