#include "platform/tone/band_limited_step.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/tone/kaiser_window.h"

namespace zodaruv {
namespace {

// Cutoff in cycles per sample: the transition band of a 49-tap Kaiser filter
// with this beta ends at Nyquist, so what lies above it is down by about 90 dB.
constexpr double kCutoff = 0.44;
constexpr double kKaiserBeta = 9.0;

double Kernel(double x) {
  const double r = x / kStepHalfWidth;
  if (r <= -1 || r >= 1) return 0;
  const double window = KaiserWindow(r, kKaiserBeta);
  const double arg = 2 * kCutoff * x;
  const double sinc = arg == 0 ? 1 : std::sin(std::numbers::pi * arg) / (std::numbers::pi * arg);
  return 2 * kCutoff * sinc * window;
}

std::array<StepRow, kStepPhases + 1> Build() {
  // Trapezoidal running integral on a grid 16 times finer than the phases.
  constexpr int kSub = 16;
  constexpr int kPoints = 2 * kStepHalfWidth * kStepPhases * kSub;
  constexpr double kDx = 1.0 / (kStepPhases * kSub);
  std::vector<double> integral(kPoints + 1, 0.0);
  double previous = Kernel(-kStepHalfWidth);
  for (int p = 1; p <= kPoints; ++p) {
    const double value = Kernel(-kStepHalfWidth + p * kDx);
    integral[p] = integral[p - 1] + (previous + value) * kDx / 2;
    previous = value;
  }
  const double total = integral[kPoints];  // exactly 1 after this scaling
  auto step = [&](double x) {
    if (x <= -kStepHalfWidth) return 0.0;
    if (x >= kStepHalfWidth) return 1.0;
    const long p = std::lround((x + kStepHalfWidth) / kDx);
    return integral[p] / total;
  };
  std::array<StepRow, kStepPhases + 1> table{};
  for (int j = 0; j <= kStepPhases; ++j)
    for (int i = 0; i < kStepTaps; ++i)
      table[j][i] = static_cast<float>(step(i - kStepHalfWidth + static_cast<double>(j) / kStepPhases));
  return table;
}

}  // namespace

const std::array<StepRow, kStepPhases + 1>& BandLimitedStep() {
  static const auto table = Build();
  return table;
}

}  // namespace zodaruv
