// The icons from 32 pixels up are parts of the piano picture: the first
// keys' labels, more of the key rows as the icon grows, each averaged down
// from the picture by a whole factor so that no letter is cut.
#pragma once

#include <array>

#include "packaging/icons/png.h"
#include "platform/graph/framebuffer.h"

namespace zodaruv::icons {

struct IconCrop {
  int size;  // of the icon, in pixels
  int x, y;  // the square's top left in the picture
  int side;  // a whole multiple of size
};

inline constexpr std::array<IconCrop, 5> kIconCrops = {{
    {32, 6, 176, 64},
    {48, 14, 160, 96},
    {64, 22, 144, 128},
    {128, 6, 160, 256},
    {256, 6, 160, 256},
}};

// Each icon pixel is the mean colour of its square of picture pixels.
RgbImage Icon(const Framebuffer& picture, const IconCrop& crop);

// The web page's icons are the picture's own pixels in its own 16 colours:
// squares of it enlarged a whole number of times (size a multiple of side).
inline constexpr std::array<IconCrop, 3> kPageIconCrops = {{
    {48, 13, 184, 48},  // the Q's key
    {192, 14, 160, 96},
    {512, 6, 160, 256},
}};

IndexedImage PageIcon(const Framebuffer& picture, const IconCrop& crop);

RgbImage Picture(const Framebuffer& picture);

}  // namespace zodaruv::icons
