/*
 * Paints pictures of palette dots onto SDL surfaces laid over marked memory, then reads that
 * memory back to see which bytes changed and to what colour. Canvas supplies the surface and the
 * reading, Stripes a picture whose neighbouring areas differ, and FramePlace the rectangle where
 * the frame is expected. The tests cover staying within the pixels, exact colours at whole scales,
 * averaging when shrunk, repainting a few rows, and refusing surfaces that do not fit.
 */
#include "platform/backends/sdl_window/frame_painter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/palette.h"

namespace zodaruv {
namespace {

// Differs from the zero bytes of black, so that black painted outside the pixels shows as well.
constexpr std::uint8_t kUntouched = 0xA5;
constexpr int kGuard = 64;

// A surface over memory of our own: each row padded past its pixels, and
// guard bytes before and after, all marked so that any write shows.
struct Canvas {
  // SDL uses the memory given here without copying it. For 100x100 at 3 bytes a pixel and 3 of
  // padding, the pitch is 303 and the memory 30'300 bytes plus two guards of 64.
  Canvas(int w, int h, Uint32 format, int padding) {
    const int bytes = SDL_BYTESPERPIXEL(format);
    pitch = w * bytes + padding;
    memory.assign(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(h) + 2 * kGuard, kUntouched);
    surface.reset(
        SDL_CreateRGBSurfaceWithFormatFrom(memory.data() + kGuard, w, h, SDL_BITSPERPIXEL(format), pitch, format));
  }
  std::uint8_t* Row(int y) { return memory.data() + kGuard + static_cast<std::ptrdiff_t>(y) * pitch; }
  Uint32 Pixel(int x, int y) {
    Uint32 pixel = 0;
    // Copied bytewise because a padded row may start at an address not aligned for a Uint32.
    // Formats of fewer than 4 bytes leave the rest of the value zero.
    std::memcpy(&pixel, Row(y) + x * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
    return pixel;
  }
  SDL_Color Colour(int x, int y) {
    SDL_Color c{};
    SDL_GetRGB(Pixel(x, y), surface->format, &c.r, &c.g, &c.b);
    return c;
  }
  // Nothing but the first w pixels of each row was written.
  bool OnlyPixelsWritten() {
    // Looks at both guards, the rear one from its end backwards, then at the padding of each row.
    // The pixels themselves are not judged here.
    const int bytes = surface->format->BytesPerPixel;
    for (int i = 0; i < kGuard; ++i)
      if (memory[static_cast<std::size_t>(i)] != kUntouched ||
          memory[memory.size() - 1 - static_cast<std::size_t>(i)] != kUntouched)
        return false;
    for (int y = 0; y < surface->h; ++y)
      for (int at = surface->w * bytes; at < pitch; ++at)
        if (Row(y)[at] != kUntouched) return false;
    return true;
  }

  int pitch;
  // Declared before surface, so it is destroyed after it and the surface never outlives its
  // pixels.
  std::vector<std::uint8_t> memory;
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface{nullptr, &SDL_FreeSurface};
};

// A picture of stripes: each dot's colour from its column and row.
std::vector<std::uint8_t> Stripes(int width, int height) {
  // The values stay within the palette's 0 to 15: the dot at column 20, row 9 is 20 / 8 + 9 / 4 =
  // 4.
  std::vector<std::uint8_t> dots(static_cast<std::size_t>(width * height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      dots[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>((x / 8 + y / 4) % 16);
  return dots;
}

bool SameColour(SDL_Color c, const Rgb& rgb, int slack) {
  return std::abs(c.r - rgb.r) <= slack && std::abs(c.g - rgb.g) <= slack && std::abs(c.b - rgb.b) <= slack;
}

TEST(FramePainterTest, EverySizeAndFormatIsPaintedInsideItsPixelsAlone) {
  // Between them these take 4, 3, 2 and 1 bytes a pixel.
  const Uint32 formats[] = {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_BGR24,
                            SDL_PIXELFORMAT_RGB24,  SDL_PIXELFORMAT_RGB565,   SDL_PIXELFORMAT_RGB332};
  // Smaller than the frame, equal to it, far too wide or too tall, and 1281x961, where a doubled
  // frame leaves just one column and one row over.
  const std::pair<int, int> sizes[] = {{1, 1},     {2, 1},      {1, 2},     {100, 100}, {639, 479},
                                       {640, 480}, {2000, 300}, {300, 700}, {1281, 961}};
  const std::vector<std::uint8_t> graphics = Stripes(640, 480), text = Stripes(640, 400);
  for (const Uint32 format : formats)
    for (const auto& [w, h] : sizes)
      for (const auto* picture : {&graphics, &text}) {
        SCOPED_TRACE(std::string(SDL_GetPixelFormatName(format)) + " " + std::to_string(w) + "x" + std::to_string(h));
        Canvas canvas(w, h, format, 3);
        ASSERT_TRUE(canvas.surface);
        FramePainter painter;
        const int height = picture == &graphics ? 480 : 400;
        // The dot rows are given first to last, both included, while the rows returned end one
        // past the last painted. The final true asks for the whole surface, margins too, hence 0
        // to h.
        const auto rows = painter.Paint(canvas.surface.get(), picture->data(), 640, height, 0, height - 1, true);
        EXPECT_EQ(rows.top, 0);
        EXPECT_EQ(rows.bottom, h);
        EXPECT_TRUE(canvas.OnlyPixelsWritten());
        // Black all round the frame.
        const FrameRect place = FramePlace(w, h);
        const Uint32 black = SDL_MapRGB(canvas.surface->format, 0, 0, 0);
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < w; ++x) {
            const bool inside = x >= place.x && x < place.x + place.w && y >= place.y && y < place.y + place.h;
            if (!inside) {
              ASSERT_EQ(canvas.Pixel(x, y), black) << x << "," << y;
            }
          }
        }
      }
}

TEST(FramePainterTest, AtWholeScalesEachPixelIsItsDotsOwnColour) {
  const std::vector<std::uint8_t> dots = Stripes(640, 480);
  Canvas canvas(1400, 1000, SDL_PIXELFORMAT_RGB888, 0);
  FramePainter painter;
  painter.Paint(canvas.surface.get(), dots.data(), 640, 480, 0, 479, true);
  const FrameRect place = FramePlace(1400, 1000);
  ASSERT_EQ(place.w, 1280);
  // The odd steps land on both pixels of a doubled dot in turn, so its two halves are both
  // sampled.
  for (int y = 0; y < place.h; y += 3)
    for (int x = 0; x < place.w; x += 5) {
      const Rgb& want = kEgaPalette[dots[static_cast<std::size_t>((y / 2) * 640 + x / 2)]];
      ASSERT_TRUE(SameColour(canvas.Colour(place.x + x, place.y + y), want, 0)) << x << "," << y;
    }
}

TEST(FramePainterTest, BelowTheFrameEachPixelIsTheAverageOfItsDots) {
  // One colour all over stays that colour at any size.
  std::vector<std::uint8_t> plain(640 * 480, 14);
  // At 1x1 a single pixel averages all 307'200 dots, and must still come out as exactly the
  // palette's colour.
  for (const auto& [w, h] : {std::pair{1, 1}, {100, 100}, {639, 479}, {2000, 300}}) {
    Canvas canvas(w, h, SDL_PIXELFORMAT_RGB888, 0);
    FramePainter painter;
    painter.Paint(canvas.surface.get(), plain.data(), 640, 480, 0, 479, true);
    const FrameRect place = FramePlace(w, h);
    for (int y = place.y; y < place.y + place.h; ++y)
      for (int x = place.x; x < place.x + place.w; ++x)
        ASSERT_TRUE(SameColour(canvas.Colour(x, y), kEgaPalette[14], 0)) << w << "x" << h << " at " << x << "," << y;
  }
  // A one-dot white line on black, drawn at a quarter's size, still shows
  // as a quarter-bright grey line.
  std::vector<std::uint8_t> line(640 * 480, 0);
  // At a quarter's size pixel row 60 covers dot rows 240 to 243, so row 241 lies inside it and the
  // rows above and below stay black.
  for (int x = 0; x < 640; ++x) line[static_cast<std::size_t>(241 * 640 + x)] = 15;
  Canvas canvas(160, 120, SDL_PIXELFORMAT_RGB888, 0);
  FramePainter painter;
  painter.Paint(canvas.surface.get(), line.data(), 640, 480, 0, 479, true);
  // Four of the pixel's sixteen dots are white: 255 * 4 / 16 = 63.75, with a slack of 1 for the
  // rounding.
  EXPECT_TRUE(SameColour(canvas.Colour(80, 60), Rgb{64, 64, 64}, 1));
  EXPECT_TRUE(SameColour(canvas.Colour(80, 59), Rgb{0, 0, 0}, 0));
  EXPECT_TRUE(SameColour(canvas.Colour(80, 61), Rgb{0, 0, 0}, 0));
}

TEST(FramePainterTest, OnlyTheRowsShowingChangedDotsArePainted) {
  std::vector<std::uint8_t> dots(640 * 480, 1);
  // Both sizes are 4:3 and filled by the frame, so no margin shifts the rows and the width's ratio
  // serves for the height too.
  for (const auto& [w, h] : {std::pair{1280, 960}, {320, 240}}) {
    Canvas canvas(w, h, SDL_PIXELFORMAT_RGB888, 0);
    FramePainter painter;
    painter.Paint(canvas.surface.get(), dots.data(), 640, 480, 0, 479, true);
    // Dot rows 100 to 103 changed: at 1280x960 that is pixel rows 200 up to 208, at 320x240 rows
    // 50 up to 52, the end not included.
    const auto rows = painter.Paint(canvas.surface.get(), dots.data(), 640, 480, 100, 103, false);
    const int scale_num = w, scale_den = 640;
    EXPECT_EQ(rows.top, 100 * scale_num / scale_den) << w;
    EXPECT_EQ(rows.bottom, 104 * scale_num / scale_den) << w;
  }
}

TEST(FramePainterTest, ASurfaceItCannotPaintSafelyIsLeftAlone) {
  Canvas canvas(64, 48, SDL_PIXELFORMAT_RGB888, 0);
  std::vector<std::uint8_t> dots(640 * 480, 15);
  FramePainter painter;
  // Rows claimed shorter than their pixels.
  canvas.surface->pitch = 64 * 4 - 1;
  // 64 pixels of 4 bytes need 256, and with 255 the end of each row would run into the next. A
  // refusal comes back as an empty range, top not below bottom.
  auto rows = painter.Paint(canvas.surface.get(), dots.data(), 640, 480, 0, 479, true);
  EXPECT_GE(rows.top, rows.bottom);
  canvas.surface->pitch = 64 * 4;
  // No picture, no surface.
  rows = painter.Paint(canvas.surface.get(), nullptr, 640, 480, 0, 479, true);
  EXPECT_GE(rows.top, rows.bottom);
  rows = painter.Paint(nullptr, dots.data(), 640, 480, 0, 479, true);
  EXPECT_GE(rows.top, rows.bottom);
  // Every byte is compared, pixels included, since none of the three calls may have painted.
  for (std::size_t i = 0; i < canvas.memory.size(); ++i) ASSERT_EQ(canvas.memory[i], kUntouched) << i;
  // Pixels of less than a byte, which SDL still counts as one byte each.
  for (const Uint32 format : {SDL_PIXELFORMAT_INDEX1LSB, SDL_PIXELFORMAT_INDEX4MSB}) {
    // SDL_BYTESPERPIXEL gives 0 for these formats, so the padding of 80 is the whole pitch. That
    // is room for 64 pixels of one byte, so the pitch alone gives no ground for refusing.
    Canvas packed(64, 48, format, 80);
    ASSERT_TRUE(packed.surface);
    rows = painter.Paint(packed.surface.get(), dots.data(), 640, 480, 0, 479, true);
    EXPECT_GE(rows.top, rows.bottom);
    for (std::size_t i = 0; i < packed.memory.size(); ++i) ASSERT_EQ(packed.memory[i], kUntouched) << i;
  }
}

}  // namespace
}  // namespace zodaruv
