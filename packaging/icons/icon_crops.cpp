/*
 * Makes images from the picture's colour indices: averaged down to RGB, enlarged as indices, or
 * converted whole to RGB. Each index is cut to its low four bits first, which keeps it within 16
 * colours.
 */
#include "packaging/icons/icon_crops.h"

#include "platform/palette.h"

namespace zodaruv::icons {

RgbImage Icon(const Framebuffer& picture, const IconCrop& crop) {
  // Side 64 at size 32 gives 2, so four picture pixels make one icon pixel.
  const int factor = crop.side / crop.size;
  RgbImage icon{crop.size, crop.size, {}};
  icon.rgb.reserve(static_cast<std::size_t>(crop.size) * crop.size * 3);
  for (int y = 0; y < crop.size; ++y)
    for (int x = 0; x < crop.size; ++x) {
      int sum[3] = {0, 0, 0};
      for (int dy = 0; dy < factor; ++dy)
        for (int dx = 0; dx < factor; ++dx) {
          const Rgb c = kEgaPalette[picture.At(crop.x + x * factor + dx, crop.y + y * factor + dy) & 15];
          sum[0] += c.r;
          sum[1] += c.g;
          sum[2] += c.b;
        }
      const int n = factor * factor;
      // Adding n / 2 rounds to nearest: with n = 4, a sum of 510 gives 128, not 127.
      for (const int s : sum) icon.rgb.push_back(static_cast<std::uint8_t>((s + n / 2) / n));
    }
  return icon;
}

IndexedImage PageIcon(const Framebuffer& picture, const IconCrop& crop) {
  // The inverse of Icon's ratio: 192 / 96 = 2, so icon columns 0 and 1 both read picture column
  // 14.
  const int factor = crop.size / crop.side;
  IndexedImage icon{crop.size, crop.size, {}};
  icon.indices.reserve(static_cast<std::size_t>(crop.size) * crop.size);
  for (int y = 0; y < crop.size; ++y)
    for (int x = 0; x < crop.size; ++x)
      icon.indices.push_back(picture.At(crop.x + x / factor, crop.y + y / factor) & 15);
  return icon;
}

RgbImage Picture(const Framebuffer& picture) {
  RgbImage image{Framebuffer::kWidth, Framebuffer::kHeight, {}};
  image.rgb.reserve(picture.pixels.size() * 3);
  for (const std::uint8_t index : picture.pixels) {
    const Rgb c = kEgaPalette[index & 15];
    image.rgb.insert(image.rgb.end(), {c.r, c.g, c.b});
  }
  return image;
}

}  // namespace zodaruv::icons
