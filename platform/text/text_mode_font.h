// The text mode's character generator: the 8x16 glyph of each byte of the
// PC's character set.
#pragma once

#include <array>
#include <cstdint>

namespace zodaruv {

// Rows top first, bit 7 leftmost; generated at build time from a console font.
extern const std::array<std::array<std::uint8_t, 16>, 256> kTextModeFont;

}  // namespace zodaruv
