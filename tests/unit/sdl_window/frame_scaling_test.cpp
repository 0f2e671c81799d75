#include "platform/backends/sdl_window/frame_scaling.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace zodaruv {
namespace {

// Every size a window can be given, either way round: the frame is inside
// it, 4:3 (to the pixel), centred, and at 640x480 and above a whole multiple.
TEST(FrameScalingTest, TheFrameFitsEverySurfaceCentredAndKeepsItsShape) {
  struct {
    int width, height;
    FrameRect place;
  } const cases[] = {
      // At or above 640x480: the largest whole multiple, centred.
      {640, 480, {0, 0, 640, 480}},
      {641, 481, {0, 0, 640, 480}},
      {700, 500, {30, 10, 640, 480}},
      {1280, 960, {0, 0, 1280, 960}},
      {1279, 960, {319, 240, 640, 480}},
      {1400, 1000, {60, 20, 1280, 960}},
      {2560, 1000, {640, 20, 1280, 960}},
      {2560, 1920, {0, 0, 2560, 1920}},
      {7680, 4320, {960, 0, 5760, 4320}},
      {4320, 7680, {240, 2400, 3840, 2880}},
      // Below it either way: the largest 4:3 that fits, centred.
      {639, 479, {0, 0, 638, 479}},
      {639, 480, {0, 0, 639, 479}},
      {640, 479, {1, 0, 638, 479}},
      {600, 400, {33, 0, 533, 400}},
      {1600, 400, {533, 0, 533, 400}},
      {534, 1200, {0, 399, 534, 401}},
      {100, 100, {0, 12, 100, 75}},
      {2000, 300, {800, 0, 400, 300}},
      {300, 2000, {0, 887, 300, 225}},
      {320, 240, {0, 0, 320, 240}},
      {4, 3, {0, 0, 4, 3}},
      {2, 1, {0, 0, 1, 1}},
      {1, 2, {0, 0, 1, 1}},
      {1, 1, {0, 0, 1, 1}},
      // Nothing to paint on.
      {0, 0, {0, 0, 0, 0}},
      {0, 480, {0, 0, 0, 0}},
      {640, -1, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const FrameRect got = FramePlace(c.width, c.height);
    EXPECT_EQ(got.x, c.place.x);
    EXPECT_EQ(got.y, c.place.y);
    EXPECT_EQ(got.w, c.place.w);
    EXPECT_EQ(got.h, c.place.h);
  }
}

TEST(FrameScalingTest, AnySizeUpTo7680x4320GivesAFrameInsideTheSurface) {
  for (int width = 1; width <= 7680; width += width < 700 ? 1 : 97)
    for (int height = 1; height <= 4320; height += height < 520 ? 7 : 89) {
      const FrameRect got = FramePlace(width, height);
      ASSERT_GE(got.x, 0) << width << "x" << height;
      ASSERT_GE(got.y, 0) << width << "x" << height;
      ASSERT_GE(got.w, 1) << width << "x" << height;
      ASSERT_GE(got.h, 1) << width << "x" << height;
      ASSERT_LE(got.x + got.w, width) << width << "x" << height;
      ASSERT_LE(got.y + got.h, height) << width << "x" << height;
      // Centred to the pixel, and as near 4:3 as whole pixels go.
      ASSERT_LE(std::abs(2 * got.x + got.w - width), 1) << width << "x" << height;
      ASSERT_LE(std::abs(2 * got.y + got.h - height), 1) << width << "x" << height;
      if (got.w >= 4) {
        ASSERT_LE(std::abs(got.h * 4 - got.w * 3), 4) << width << "x" << height;
      }
      // Touching the surface on one side at least, or a whole multiple.
      if (width < 640 || height < 480) {
        ASSERT_TRUE(got.w == width || got.h == height || got.w == 1) << width << "x" << height;
      } else {
        ASSERT_EQ(got.w % 640, 0) << width << "x" << height;
      }
    }
}

TEST(FrameScalingTest, BelowTheFrameEachDotFallsInExactlyOnePixel) {
  for (const auto& [frame, dots] : {std::pair{1, 640}, {100, 640}, {638, 640}, {75, 400}, {399, 400}, {479, 480}}) {
    SCOPED_TRACE(std::to_string(frame) + " of " + std::to_string(dots));
    const std::vector<DotSpan> spans = DotSpans(frame, dots);
    ASSERT_EQ(spans.size(), static_cast<std::size_t>(frame));
    int next = 0;
    for (const DotSpan& span : spans) {
      EXPECT_EQ(span.first, next);
      EXPECT_GE(span.count, 1);
      next = span.first + span.count;
    }
    EXPECT_EQ(next, dots);
  }
  // At or above the picture's size, one dot for each pixel.
  for (const DotSpan& span : DotSpans(480, 400)) EXPECT_EQ(span.count, 1);
}

// How many screen pixels each dot takes along one side of the frame.
std::vector<int> Spans(int frame, int dots) {
  std::vector<int> spans(static_cast<std::size_t>(dots));
  for (int at = 0; at < frame; ++at) ++spans[static_cast<std::size_t>(DotAt(at, frame, dots))];
  return spans;
}

TEST(FrameScalingTest, EveryDotIsShownAndTheTallerOnesAreSpreadEvenly) {
  // The graphics screen at a whole number: each dot exactly that wide.
  for (const int scale : {1, 2, 3})
    for (const int span : Spans(480 * scale, 480)) EXPECT_EQ(span, scale);
  // The text mode's 400 rows on 480 * scale: 1.2 * scale each, as near as
  // whole pixels go, every fifth row at scale 1 taking the extra one.
  for (const int scale : {1, 2, 4}) {
    SCOPED_TRACE(scale);
    const std::vector<int> spans = Spans(480 * scale, 400);
    const int low = 12 * scale / 10, high = (12 * scale + 9) / 10;
    int sum = 0;
    for (std::size_t d = 0; d < spans.size(); ++d) {
      EXPECT_TRUE(spans[d] == low || spans[d] == high) << "dot row " << d << " takes " << spans[d];
      sum += spans[d];
      // Never more than one dot row of error anywhere down the frame.
      EXPECT_LE(std::abs(sum * 10 - static_cast<int>(d + 1) * 12 * scale), 10);
    }
    EXPECT_EQ(sum, 480 * scale);
  }
}

}  // namespace
}  // namespace zodaruv
