// The band-limited unit step every edge of the speaker's square wave is drawn
// with: the running integral of a Kaiser-windowed sinc (linear phase), so an
// edge puts nothing above the output's Nyquist frequency that could fold back
// as an alias.
#pragma once

#include <array>

namespace zodaruv {

// The step rises over this many samples on either side of the edge, so the
// output runs this far behind the edges it is given.
inline constexpr int kStepHalfWidth = 24;
inline constexpr int kStepTaps = 2 * kStepHalfWidth + 1;
// Sub-sample phases tabulated; values between them are interpolated linearly.
inline constexpr int kStepPhases = 256;

using StepRow = std::array<float, kStepTaps>;

// Row j, tap i: the step's value at i - kStepHalfWidth + j / kStepPhases
// samples from the edge, 0 before the edge's span and 1 after it. Built on the
// first call (about a millisecond), then read-only and safe from any thread.
const std::array<StepRow, kStepPhases + 1>& BandLimitedStep();

}  // namespace zodaruv
