// The smallest icons, drawn pixel by pixel: at 16 and 24 pixels a crop of
// the picture shows only a blur of a letter, while three piano keys, the
// middle one lit green as if played, still read as what the program is.
#pragma once

#include <array>
#include <string_view>

#include "packaging/icons/png.h"

namespace zodaruv::icons {

struct DrawnIcon {
  int size;
  // One row a string, one pixel a character: '.' black, 'W' white,
  // '-' light grey, 'G' light green (EGA colours).
  std::array<std::string_view, 24> rows;
};

extern const std::array<DrawnIcon, 2> kDrawnIcons;

// The image of a drawn icon; a row of the wrong length or an unknown
// character is a mistake in the drawing and throws.
RgbImage Draw(const DrawnIcon& icon);

}  // namespace zodaruv::icons
