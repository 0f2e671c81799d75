/*
 * Turns icons drawn as text into RGB pixels: each character becomes a palette index, then a
 * colour, whose three bytes are appended row by row from the top left. A drawing is checked while
 * it is converted, so a mistake ends in an exception and the caller gets no partial image.
 */
#include "packaging/icons/drawn_icons.h"

#include <stdexcept>
#include <string>

#include "platform/palette.h"

namespace zodaruv::icons {

// clang-format off
const std::array<DrawnIcon, 2> kDrawnIcons = {{
    {16, {
        "................",
        "................",
        ".WWW...GG...WWW.",
        ".WWW...GG...WWW.",
        ".WWW...GG...WWW.",
        ".WWW...GG...WWW.",
        ".WWW...GG...WWW.",
        ".WWW...GG...WWW.",
        ".WWW...GG...WWW.",
        ".WWWW.GGGG.WWWW.",
        ".WWWW.GGGG.WWWW.",
        ".WWWW.GGGG.WWWW.",
        ".WWWW.GGGG.WWWW.",
        ".----.GGGG.----.",
        "................",
        "................",
    }},
    {24, {
        "........................",
        "........................",
        "........................",
        "..WWWWW...GGGG...WWWWW..",
        "..WWWWW...GGGG...WWWWW..",
        "..WWWWW...GGGG...WWWWW..",
        "..WWWWW...GGGG...WWWWW..",
        "..WWWWW...GGGG...WWWWW..",
        "..WWWWW...GGGG...WWWWW..",
        "..WWWWW...GGGG...WWWWW..",
        "..WWWWW...GGGG...WWWWW..",
        "..WWWWW...GGGG...WWWWW..",
        "..WWWWW...GGGG...WWWWW..",
        "..WWWWWW.GGGGGG.WWWWWW..",
        "..WWWWWW.GGGGGG.WWWWWW..",
        "..WWWWWW.GGGGGG.WWWWWW..",
        "..WWWWWW.GGGGGG.WWWWWW..",
        "..WWWWWW.GGGGGG.WWWWWW..",
        "..WWWWWW.GGGGGG.WWWWWW..",
        "..WWWWWW.GGGGGG.WWWWWW..",
        "..------.GGGGGG.------..",
        "........................",
        "........................",
        "........................",
    }},
}};
// clang-format on

namespace {

// The results index kEgaPalette, so a new character needs its own case here.
int ColourOf(char pixel) {
  switch (pixel) {
    case '.': return 0;
    case 'W': return 15;
    case '-': return 7;
    case 'G': return 10;
  }
  throw std::invalid_argument(std::string("unknown pixel '") + pixel + "' in a drawn icon");
}

}  // namespace

RgbImage Draw(const DrawnIcon& icon) {
  RgbImage image{icon.size, icon.size, {}};
  // Goes through all 24 slots, not just the first size of them, so that a surplus row is noticed
  // too.
  for (int y = 0; y < static_cast<int>(icon.rows.size()); ++y) {
    const std::string_view row = icon.rows[y];
    // For the 16-pixel icon, rows 0 to 15 must have 16 characters, and slots 16 to 23, left out of
    // its initializer, must be empty. A forgotten row is caught as well, its length being 0.
    if (y >= icon.size ? !row.empty() : static_cast<int>(row.size()) != icon.size)
      throw std::invalid_argument("row " + std::to_string(y) + " of the " + std::to_string(icon.size) +
                                  "-pixel icon is " + std::to_string(row.size()) + " pixels long");
    // Empty slots add nothing here, so the 16-pixel icon ends with 16 * 16 * 3 = 768 bytes.
    for (const char pixel : row) {
      const Rgb c = kEgaPalette[ColourOf(pixel)];
      image.rgb.insert(image.rgb.end(), {c.r, c.g, c.b});
    }
  }
  return image;
}

}  // namespace zodaruv::icons
