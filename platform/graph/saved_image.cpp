/*
 * Copies rectangles between the framebuffer and a caller's buffer in planar form. SavedImageBytes
 * gives the room needed, SaveImage writes header and planes, and RestoreImage takes the size from
 * that header and merges the pixels into the screen. All three use PlaneRowBytes, which keeps
 * their layouts in step.
 */
#include "platform/graph/saved_image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zodaruv {
namespace {

constexpr int kPlanes = 4;
constexpr std::size_t kHeaderBytes = 6;

// Rounds up to whole bytes: 8 pixels take 1 byte, 9 take 2.
std::size_t PlaneRowBytes(int width) { return (static_cast<std::size_t>(width) + 7) / 8; }

void PutU16(std::uint8_t* at, std::size_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  at[1] = static_cast<std::uint8_t>(value >> 8 & 0xFF);
}
int GetU16(const std::uint8_t* at) { return at[0] | at[1] << 8; }

std::uint8_t Combine(std::uint8_t old, std::uint8_t saved, PutMode mode) {
  switch (mode) {
    case PutMode::kXor: return old ^ saved;
    case PutMode::kOr: return old | saved;
    case PutMode::kAnd: return old & saved;
    // The mask keeps the inverted value a colour index: 5 becomes 10, not 250.
    case PutMode::kNot: return static_cast<std::uint8_t>(~saved & 0x0F);
    case PutMode::kCopy: break;
  }
  return saved;
}

}  // namespace

std::size_t SavedImageBytes(int x1, int y1, int x2, int y2) {
  const std::size_t width = static_cast<std::size_t>(std::labs(long{x2} - x1)) + 1;
  const std::size_t height = static_cast<std::size_t>(std::labs(long{y2} - y1)) + 1;
  // A 10 by 3 rectangle needs 6 + 4 * 3 * 2 = 30 bytes.
  return kHeaderBytes + kPlanes * height * PlaneRowBytes(static_cast<int>(width));
}

void SaveImage(const Framebuffer& fb, int x1, int y1, int x2, int y2, std::uint8_t* out) {
  const int left = std::min(x1, x2), top = std::min(y1, y2);
  const int width = std::abs(x2 - x1) + 1, height = std::abs(y2 - y1) + 1;
  const std::size_t row_bytes = PlaneRowBytes(width);
  PutU16(out, static_cast<std::size_t>(width - 1));
  PutU16(out + 2, static_cast<std::size_t>(height - 1));
  PutU16(out + 4, row_bytes);
  std::uint8_t* data = out + kHeaderBytes;
  // The loop below only sets bits, so whatever the buffer held must be cleared first.
  std::memset(data, 0, kPlanes * row_bytes * static_cast<std::size_t>(height));
  for (int row = 0; row < height; ++row) {
    const int y = top + row;
    for (int col = 0; col < width; ++col) {
      const int x = left + col;
      const bool on_screen = x >= 0 && y >= 0 && x < Framebuffer::kWidth && y < Framebuffer::kHeight;
      const std::uint8_t colour = on_screen ? fb.At(x, y) : 0;
      // With 2 bytes per plane row, colour 5 at row 1, column 10 sets mask 0x20 in data[9] for
      // plane 0 and in data[13] for plane 2.
      for (int plane = 0; plane < kPlanes; ++plane)
        if (colour >> plane & 1)
          data[(static_cast<std::size_t>(row) * kPlanes + plane) * row_bytes + col / 8] |=
              static_cast<std::uint8_t>(0x80 >> (col % 8));
    }
  }
}

void RestoreImage(Framebuffer& fb, int x, int y, const std::uint8_t* image, PutMode mode) {
  // The header stores each dimension less one, hence the additions.
  const int width = GetU16(image) + 1, height = GetU16(image + 2) + 1;
  const std::size_t row_bytes = PlaneRowBytes(width);
  const std::uint8_t* data = image + kHeaderBytes;
  for (int row = 0; row < height; ++row) {
    const int sy = y + row;
    // Clipping skips pixels but still indexes the data by row and col, so an image partly off the
    // left or top edge is cut, not shifted.
    if (sy < 0 || sy >= Framebuffer::kHeight) continue;
    for (int col = 0; col < width; ++col) {
      const int sx = x + col;
      if (sx < 0 || sx >= Framebuffer::kWidth) continue;
      std::uint8_t colour = 0;
      for (int plane = 0; plane < kPlanes; ++plane)
        if (data[(static_cast<std::size_t>(row) * kPlanes + plane) * row_bytes + col / 8] & (0x80 >> (col % 8)))
          colour |= static_cast<std::uint8_t>(1 << plane);
      fb.Set(sx, sy, Combine(fb.At(sx, sy), colour, mode));
    }
  }
}

}  // namespace zodaruv
