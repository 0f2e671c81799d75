#include "platform/backends/web/page_screen.h"

#include <emscripten.h>

#include <array>

#include "platform/palette.h"

namespace zodaruv {
namespace {

EM_JS(void, page_show, (const std::uint8_t* rgba, int width, int height),
      { Module.zodaruv.show(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height); });

// Canvas pixels are bytes R, G, B, A in memory: little-endian words.
constexpr std::array<std::uint32_t, 16> RgbaPalette() {
  std::array<std::uint32_t, 16> words{};
  for (std::size_t i = 0; i < words.size(); ++i) {
    const Rgb c = kEgaPalette[i];
    words[i] = 0xFF000000u | std::uint32_t{c.b} << 16 | std::uint32_t{c.g} << 8 | c.r;
  }
  return words;
}
constexpr std::array<std::uint32_t, 16> kRgba = RgbaPalette();

}  // namespace

void PageScreen::Show(std::span<const std::uint8_t> indices, int width, int height) {
  rgba_.resize(indices.size());
  for (std::size_t i = 0; i < indices.size(); ++i) rgba_[i] = kRgba[indices[i] & 15];
  page_show(reinterpret_cast<const std::uint8_t*>(rgba_.data()), width, height);
}

}  // namespace zodaruv
