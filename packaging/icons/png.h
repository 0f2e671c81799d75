// PNG files of 8-bit RGB pictures, for the icons and the screenshot.
#pragma once

#include <cstdint>
#include <vector>

namespace zodaruv::icons {

struct RgbImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // row by row, three bytes a pixel
};

std::vector<std::uint8_t> EncodePng(const RgbImage& image);

}  // namespace zodaruv::icons
