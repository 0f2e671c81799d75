// PNG files of 8-bit RGB pictures and of pictures in the PC's 16 colours,
// for the icons and the screenshot.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/palette.h"

namespace zodaruv::icons {

struct RgbImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // row by row, three bytes a pixel
};

std::vector<std::uint8_t> EncodePng(const RgbImage& image);

struct IndexedImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> indices;  // row by row, one colour index 0-15 a pixel
};

// Four bits a pixel, the palette's colours in a PLTE chunk.
std::vector<std::uint8_t> EncodeIndexedPng(const IndexedImage& image, std::span<const Rgb, 16> palette);

}  // namespace zodaruv::icons
