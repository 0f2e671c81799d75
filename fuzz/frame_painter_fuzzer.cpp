// The window's frame placed and painted on surfaces of any size, row length
// and pixel format: the frame always lies inside the surface; painting
// writes only the first w pixels of each of its rows, never the padding
// after them nor a byte before or after the surface; a full paint leaves
// black all round the frame; a surface that cannot be painted so is left
// untouched.
//
// Input: width and height (little-endian uint16, as a window can be up to
// 7680x4320 and more), the pitch's padding (int8: negative claims rows
// shorter than their pixels), the pixel format's index, the picture's shape
// (graphics 640x480, text 640x400, or a small odd one sized by the next two
// bytes, which serve the first paint as well), then for two paints
// in turn a flag byte and the first and last dot rows (uint16), then the
// dots, repeated over the picture.
#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/backends/sdl_window/frame_painter.h"

namespace zodaruv {
namespace {

constexpr std::uint8_t kUntouched = 0x5A;
constexpr std::size_t kGuard = 32;
// A bigger surface only costs the fuzzer time: its rows are all alike.
constexpr long long kMaxPixels = 1LL << 19;

constexpr Uint32 kFormats[] = {
    SDL_PIXELFORMAT_INDEX1LSB, SDL_PIXELFORMAT_INDEX4MSB, SDL_PIXELFORMAT_INDEX8,      SDL_PIXELFORMAT_RGB332,
    SDL_PIXELFORMAT_RGB444,    SDL_PIXELFORMAT_RGB555,    SDL_PIXELFORMAT_BGR555,      SDL_PIXELFORMAT_ARGB4444,
    SDL_PIXELFORMAT_RGB565,    SDL_PIXELFORMAT_BGR565,    SDL_PIXELFORMAT_RGB24,       SDL_PIXELFORMAT_BGR24,
    SDL_PIXELFORMAT_RGB888,    SDL_PIXELFORMAT_BGR888,    SDL_PIXELFORMAT_ARGB8888,    SDL_PIXELFORMAT_RGBA8888,
    SDL_PIXELFORMAT_ABGR8888,  SDL_PIXELFORMAT_BGRA8888,  SDL_PIXELFORMAT_ARGB2101010,
};

int U16(const std::uint8_t* at) { return at[0] | at[1] << 8; }

void CheckPlace(int width, int height) {
  const FrameRect place = FramePlace(width, height);
  if (width <= 0 || height <= 0) {
    FUZZ_CHECK(place.w == 0 && place.h == 0);
    return;
  }
  FUZZ_CHECK(place.x >= 0 && place.y >= 0 && place.w >= 1 && place.h >= 1);
  FUZZ_CHECK(static_cast<long long>(place.x) + place.w <= width);
  FUZZ_CHECK(static_cast<long long>(place.y) + place.h <= height);
}

}  // namespace
}  // namespace zodaruv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zodaruv;
  constexpr std::size_t kHeader = 7 + 2 * 5;
  if (size < kHeader) return 0;
  const int w = U16(data), h = U16(data + 2);
  const int padding = static_cast<std::int8_t>(data[4]);
  const Uint32 format = kFormats[data[5] % std::size(kFormats)];
  int width = 640, height = 480;
  switch (data[6] % 3) {
    case 1: height = 400; break;
    case 2:
      width = 1 + data[7] % 37;
      height = 1 + data[8] % 23;
      break;
    default: break;
  }
  // Whatever a window's size: both the signed and the huge.
  CheckPlace(w, h);
  const auto huge = [](int half) {
    return static_cast<int>(std::clamp(static_cast<std::int16_t>(half) * 65537LL,
                                       static_cast<long long>(std::numeric_limits<int>::min()),
                                       static_cast<long long>(std::numeric_limits<int>::max())));
  };
  CheckPlace(huge(w), huge(h));
  if (w == 0 || h == 0 || static_cast<long long>(w) * h > kMaxPixels) return 0;

  const int bytes = SDL_BYTESPERPIXEL(format);
  const int pitch = std::max(0, w * std::max(bytes, 1) + padding);
  const std::size_t body = static_cast<std::size_t>(pitch) * static_cast<std::size_t>(h) +
                           static_cast<std::size_t>(w) * 4;  // room for a short pitch's claim
  std::vector<std::uint8_t> memory(body + 2 * kGuard, kUntouched);
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(memory.data() + kGuard, w, h, SDL_BITSPERPIXEL(format), pitch, format);
  if (!surface) return 0;
  surface->pitch = pitch;

  std::vector<std::uint8_t> dots(static_cast<std::size_t>(width * height));
  const std::uint8_t* tail = data + kHeader;
  const std::size_t tail_size = size - kHeader;
  for (std::size_t i = 0; i < dots.size(); ++i)
    dots[i] = tail_size ? tail[i % tail_size] : static_cast<std::uint8_t>(i * 7);

  const bool paintable =
      SDL_BITSPERPIXEL(format) >= 8 && bytes >= 1 && bytes <= 4 && static_cast<long long>(w) * bytes <= pitch;
  FramePainter painter;
  for (int paint = 0; paint < 2; ++paint) {
    const std::uint8_t* p = data + 7 + paint * 5;
    const bool full = paint == 0 || (p[0] & 1);
    const FramePainter::Rows rows = painter.Paint(surface, dots.data(), width, height, U16(p + 1) % (height + 8) - 4,
                                                  U16(p + 3) % (height + 8) - 4, full);
    FUZZ_CHECK(rows.top >= 0 && rows.bottom <= h);
    if (!paintable) FUZZ_CHECK(rows.top >= rows.bottom);
    for (std::size_t i = 0; i < kGuard; ++i) {
      FUZZ_CHECK(memory[i] == kUntouched);
      FUZZ_CHECK(memory[memory.size() - 1 - i] == kUntouched);
    }
    const std::uint8_t* pixels = memory.data() + kGuard;
    if (!paintable) {
      for (std::size_t i = 0; i < body; ++i) FUZZ_CHECK(pixels[i] == kUntouched);
      continue;
    }
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch);
      for (int at = w * bytes; at < pitch; ++at) FUZZ_CHECK(row[at] == kUntouched);
    }
    for (std::size_t i = static_cast<std::size_t>(pitch) * static_cast<std::size_t>(h); i < body; ++i)
      FUZZ_CHECK(pixels[i] == kUntouched);
    if (full) {
      // Black all round the frame: one row above and below it, and the
      // columns beside it, are enough to show a misplaced frame.
      const FrameRect place = FramePlace(w, h);
      Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0), got = 0;
      const auto pixel = [&](int x, int y) {
        std::memcpy(&got, pixels + static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x) * bytes,
                    static_cast<std::size_t>(bytes));
        return bytes == 4 ? got : got & ((1u << (8 * bytes)) - 1);
      };
      black = bytes == 4 ? black : black & ((1u << (8 * bytes)) - 1);
      for (const int y : {place.y - 1, place.y + place.h})
        if (y >= 0 && y < h)
          for (int x = 0; x < w; ++x) FUZZ_CHECK(pixel(x, y) == black);
      for (int y = place.y; y < place.y + place.h; ++y)
        for (const int x : {place.x - 1, place.x + place.w})
          if (x >= 0 && x < w) FUZZ_CHECK(pixel(x, y) == black);
    }
  }
  SDL_FreeSurface(surface);
  return 0;
}
