// One note: the key's box blanked while its tone sounds.
#pragma once

#include <cstdint>

namespace zodaruv {

// The wait for one note: the nominal 200 ms scaled by the coefficient.
std::uint16_t NoteDurationMs(double speed_coef);

void PlayNote(std::uint16_t frequency, std::int16_t x, std::int16_t y);

}  // namespace zodaruv
