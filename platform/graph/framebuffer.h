// The 640x480 16-colour picture the graphics library draws into.
#pragma once

#include <array>
#include <cstdint>

namespace zodaruv {

struct Framebuffer {
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;

  // Colour index 0-15 of each pixel, row by row.
  std::array<std::uint8_t, kWidth * kHeight> pixels{};

  std::uint8_t At(int x, int y) const { return pixels[y * kWidth + x]; }
  void Set(int x, int y, std::uint8_t colour) { pixels[y * kWidth + x] = colour; }
};

}  // namespace zodaruv
