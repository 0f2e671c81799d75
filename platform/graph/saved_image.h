// The saved-image format of GetImage and PutImage, as the 16-colour EGA/VGA
// screen laid pixels out: a 6-byte header (u16 width - 1, u16 height - 1,
// u16 bytes per plane row), then for each row the four colour planes in
// turn (bit 0 of the colour first), one bit per pixel, leftmost in bit 7,
// each plane row rounded up to whole bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/graph/framebuffer.h"

namespace zodaruv {

// Bytes GetImage writes for the rectangle, corners in either order.
std::size_t SavedImageBytes(int x1, int y1, int x2, int y2);
// Pixels off the screen are saved as colour 0.
void SaveImage(const Framebuffer& fb, int x1, int y1, int x2, int y2, std::uint8_t* out);

enum class PutMode : std::uint8_t { kCopy = 0, kXor = 1, kOr = 2, kAnd = 3, kNot = 4 };
// Only the part on the screen is changed.
void RestoreImage(Framebuffer& fb, int x, int y, const std::uint8_t* image, PutMode mode);

}  // namespace zodaruv
