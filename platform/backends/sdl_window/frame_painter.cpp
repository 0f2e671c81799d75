/*
 * Turns a picture of colour indices into pixels of an SDL surface, in whatever format that surface
 * has. Paint rejects unusable input, lets Prepare bring the cached tables up to date, then builds
 * each frame row in line_ and copies it to the surface. A frame at least as large as the picture
 * takes one table lookup a pixel; a smaller one averages the dots under each pixel and maps the
 * result through Map. Prepare has to run first, since the loops and Map rely on the tables and the
 * cached colour it keeps valid.
 */
#include "platform/backends/sdl_window/frame_painter.h"

#include <algorithm>
#include <cstring>

#include "platform/palette.h"

namespace zodaruv {
namespace {

// The low bytes of a mapped colour are its pixel on little-endian hosts.
void Store(std::uint8_t* at, Uint32 pixel, int bytes) { std::memcpy(at, &pixel, static_cast<std::size_t>(bytes)); }

bool Paintable(const SDL_Surface* target) {
  if (!target || !target->pixels || !target->format || target->w <= 0 || target->h <= 0) return false;
  // A format of less than a byte a pixel still claims one byte.
  const int bytes = target->format->BytesPerPixel;
  // The row length is worked out in long long, so a very wide surface cannot overflow int and
  // pass.
  return target->format->BitsPerPixel >= 8 && bytes >= 1 && bytes <= 4 &&
         static_cast<long long>(target->w) * bytes <= target->pitch;
}

}  // namespace

Uint32 FramePainter::Map(const SDL_PixelFormat* format, int r, int g, int b) {
  const int rgb = r << 16 | g << 8 | b;
  // A cache of one colour. Packed channels of 0 to 255 are never negative, so -1 in last_rgb_
  // matches nothing and forces a fresh mapping.
  if (rgb != last_rgb_) {
    last_rgb_ = rgb;
    last_pixel_ = SDL_MapRGB(format, static_cast<Uint8>(r), static_cast<Uint8>(g), static_cast<Uint8>(b));
  }
  return last_pixel_;
}

void FramePainter::Prepare(const SDL_Surface& target, const FrameRect& place, int width, int height) {
  const SDL_Palette* palette = target.format->palette;
  // SDL changes a palette's version when its colours are set, so new colours behind the same
  // pointer are noticed too.
  const int version = palette ? static_cast<int>(palette->version) : -1;
  if (target.format->format != format_ || palette != palette_ || version != palette_version_) {
    format_ = target.format->format;
    palette_ = palette;
    palette_version_ = version;
    for (std::size_t i = 0; i < kEgaPalette.size(); ++i)
      colours_[i] = SDL_MapRGB(target.format, kEgaPalette[i].r, kEgaPalette[i].g, kEgaPalette[i].b);
    // The remembered pixel belongs to the old format or palette.
    last_rgb_ = -1;
  }
  if (!(place == place_) || width != width_ || height != height_) {
    place_ = place;
    width_ = width;
    height_ = height;
    columns_ = DotSpans(place.w, width);
    rows_ = DotSpans(place.h, height);
    crisp_ = place.w >= width && place.h >= height;
    line_.assign(static_cast<std::size_t>(place.w), 0);
    sums_.assign(static_cast<std::size_t>(width), {0, 0, 0});
  }
}

FramePainter::Rows FramePainter::Paint(SDL_Surface* target, const std::uint8_t* dots, int width, int height, int first,
                                       int last, bool full) {
  if (!Paintable(target) || !dots || width <= 0 || height <= 0) return Rows{0, 0};
  const FrameRect place = FramePlace(target->w, target->h);
  Prepare(*target, place, width, height);
  const bool locked = SDL_MUSTLOCK(target) && SDL_LockSurface(target) == 0;
  if (SDL_MUSTLOCK(target) && !locked) return Rows{0, 0};
  const int bytes = target->format->BytesPerPixel;
  auto* const pixels = static_cast<std::uint8_t*>(target->pixels);
  const auto row_at = [&](int y) { return pixels + static_cast<std::ptrdiff_t>(y) * target->pitch; };
  if (full) {
    const Uint32 black = colours_[0];
    for (int y = 0; y < target->h; ++y) {
      std::uint8_t* row = row_at(y);
      for (int x = 0; x < target->w; ++x) Store(row + static_cast<std::ptrdiff_t>(x) * bytes, black, bytes);
    }
    first = 0;
    last = height - 1;
  }
  // Both bounds start inverted, so if every row is skipped top stays at or below bottom's far side
  // and the result is empty.
  int top = place.y + place.h, bottom = place.y, line_of = -1;
  for (int y = 0; y < place.h; ++y) {
    const DotSpan span = rows_[static_cast<std::size_t>(y)];
    if (span.first + span.count - 1 < first || span.first > last) continue;
    if (crisp_) {
      // One dot for each pixel: rows that show the same dot row share a line.
      if (span.first != line_of) {
        const std::uint8_t* src = dots + static_cast<std::ptrdiff_t>(span.first) * width;
        for (int x = 0; x < place.w; ++x)
          line_[static_cast<std::size_t>(x)] = colours_[src[columns_[static_cast<std::size_t>(x)].first] & 0x0F];
        // With 400 dot rows on 480 frame rows, frame rows 2 and 3 both show dot row 2: the second
        // reuses the line.
        line_of = span.first;
      }
    } else {
      // Each pixel the average colour of the dots it covers.
      std::fill(sums_.begin(), sums_.end(), std::array<int, 3>{0, 0, 0});
      for (int d = span.first; d < span.first + span.count; ++d) {
        const std::uint8_t* src = dots + static_cast<std::ptrdiff_t>(d) * width;
        for (int x = 0; x < width; ++x) {
          const Rgb& c = kEgaPalette[src[x] & 0x0F];
          auto& sum = sums_[static_cast<std::size_t>(x)];
          sum[0] += c.r;
          sum[1] += c.g;
          sum[2] += c.b;
        }
      }
      for (int x = 0; x < place.w; ++x) {
        const DotSpan across = columns_[static_cast<std::size_t>(x)];
        int r = 0, g = 0, b = 0;
        for (int d = across.first; d < across.first + across.count; ++d) {
          const auto& sum = sums_[static_cast<std::size_t>(d)];
          r += sum[0];
          g += sum[1];
          b += sum[2];
        }
        // Never zero: on a shrunk side each pixel holds at least one dot's centre, on the other
        // exactly one dot. Adding n / 2 rounds to nearest: a sum of 170 over 4 dots gives 172 / 4
        // = 43, not 42.
        const int n = across.count * span.count;
        line_[static_cast<std::size_t>(x)] = Map(target->format, (r + n / 2) / n, (g + n / 2) / n, (b + n / 2) / n);
      }
    }
    std::uint8_t* row = row_at(place.y + y) + static_cast<std::ptrdiff_t>(place.x) * bytes;
    if (bytes == 4) {
      std::memcpy(row, line_.data(), line_.size() * 4);
    } else {
      for (int x = 0; x < place.w; ++x)
        Store(row + static_cast<std::ptrdiff_t>(x) * bytes, line_[static_cast<std::size_t>(x)], bytes);
    }
    top = std::min(top, place.y + y);
    bottom = std::max(bottom, place.y + y + 1);
  }
  if (locked) SDL_UnlockSurface(target);
  // The black borders were painted as well, so the whole height is reported, not just the frame.
  if (full) return Rows{0, target->h};
  return top < bottom ? Rows{top, bottom} : Rows{0, 0};
}

}  // namespace zodaruv
