#include "platform/backends/sdl_window/frame_scaling.h"

#include <gtest/gtest.h>

#include <vector>

namespace zodaruv {
namespace {

TEST(FrameScalingTest, TheFrameIsTheLargestWholeMultipleOf640x480CentredInTheWindow) {
  struct {
    int width, height;
    FrameRect place;
  } const cases[] = {
      {640, 480, {0, 0, 640, 480}},      {1280, 960, {0, 0, 1280, 960}},     {1279, 960, {319, 240, 640, 480}},
      {1400, 1000, {60, 20, 1280, 960}}, {2560, 1000, {640, 20, 1280, 960}}, {600, 400, {-20, -40, 640, 480}},
      {2560, 1920, {0, 0, 2560, 1920}},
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
