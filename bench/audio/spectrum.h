// Magnitude spectrum for the figures: Kaiser window (beta 16, sidelobes far
// below anything measured here) and a radix-2 FFT.
#pragma once

#include <vector>

namespace zodaruv {

// |X[k]| for k = 0 .. n/2 of the windowed x; x.size() must be a power of two.
// Scaled so a full-scale sine at a bin centre reads 1.
std::vector<double> MagnitudeSpectrum(const std::vector<float>& x);

// Half-width of the window's main lobe, with room to spare, in bins.
inline constexpr int kMainLobeBins = 12;

}  // namespace zodaruv
