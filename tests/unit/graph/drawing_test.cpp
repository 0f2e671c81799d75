// Lines, bars, text and saved images on the headless framebuffer.
#include <set>
#include <utility>

#include "tests/unit/graph/graph_fixture.h"

namespace zodaruv {
namespace {

using Pixels = std::set<std::pair<int, int>>;

Pixels PixelsOf(const Framebuffer& fb, std::uint8_t colour) {
  Pixels found;
  for (int y = 0; y < Framebuffer::kHeight; ++y)
    for (int x = 0; x < Framebuffer::kWidth; ++x)
      if (fb.At(x, y) == colour) found.insert({x, y});
  return found;
}

class DrawingTest : public GraphFixture {
 protected:
  void SetUp() override {
    GraphFixture::SetUp();
    InstallOnDriveD();
    ASSERT_TRUE(Open());
  }
};

TEST_F(DrawingTest, LinesIncludeBothEndsAndAreClippedWithoutWrapping) {
  struct Case {
    int x1, y1, x2, y2;
    Pixels expected;
  };
  const Case cases[] = {
      {5, 13, 9, 13, {{5, 13}, {6, 13}, {7, 13}, {8, 13}, {9, 13}}},
      {9, 13, 5, 13, {{5, 13}, {6, 13}, {7, 13}, {8, 13}, {9, 13}}},
      {20, 20, 20, 20, {{20, 20}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {10, 5, 10, 7, {{10, 5}, {10, 6}, {10, 7}}},
      // Off the left edge: nothing wraps onto the row above at x 639.
      {-3, 5, 1, 5, {{0, 5}, {1, 5}}},
      {637, 479, 642, 479, {{637, 479}, {638, 479}, {639, 479}}},
      {100, -5, 100, 0, {{100, 0}}},
      {-10, -10, -1, -1, {}},
      {640, 0, 700, 479, {}},
      // A clipped diagonal keeps the pixels of the whole line.
      {-2, 0, 2, 4, {{0, 2}, {1, 3}, {2, 4}}},
  };
  for (const Case& c : cases) {
    ClearDevice();
    SetColor(7);
    Line(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(PixelsOf(GraphFramebuffer(), 7), c.expected) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
}

TEST_F(DrawingTest, BarsFillBothCornersWithNoOutline) {
  ClearDevice();
  SetFillStyle(1, 4);
  Bar(30, 40, 10, 20);  // corners in either order
  const Extent e = ExtentOf(GraphFramebuffer(), 4);
  EXPECT_EQ(PixelsOf(GraphFramebuffer(), 4).size(), 21u * 21u);
  EXPECT_EQ(std::vector({e.x1, e.y1, e.x2, e.y2}), std::vector({10, 20, 30, 40}));

  // The empty pattern blanks to the background whatever colour comes with it.
  SetColor(15);
  Line(0, 30, 639, 30);
  SetFillStyle(0, 14);
  Bar(15, 25, 25, 35);
  for (int x = 15; x <= 25; ++x) EXPECT_EQ(GraphFramebuffer().At(x, 30), 0) << x;
  EXPECT_EQ(GraphFramebuffer().At(14, 30), 15);
  EXPECT_EQ(GraphFramebuffer().At(26, 30), 15);
  EXPECT_EQ(GraphFramebuffer().At(15, 24), 4);
  EXPECT_EQ(GraphFramebuffer().At(15, 36), 4);

  // Clipped at the screen's corner, nothing wraps to the other side.
  ClearDevice();
  SetFillStyle(1, 2);
  Bar(-5, -5, 2, 2);
  Bar(637, 477, 700, 700);
  EXPECT_EQ(PixelsOf(GraphFramebuffer(), 2).size(), 9u + 9u);
  EXPECT_EQ(GraphFramebuffer().At(639, 0), 0);
  EXPECT_EQ(GraphFramebuffer().At(0, 479), 0);
}

TEST_F(DrawingTest, BitmapTextAtSizeTwoTakesSixteenPixelCellsSoLabelsLie48Apart) {
  // The label rows set characters three apart: each is 48 pixels right of the last.
  ClearDevice();
  SetTextStyle(0, 0, 2);
  SetColor(2);
  OutTextXY(30, 200, "q  q  q");
  ClearDevice();
  SetColor(2);
  OutTextXY(30, 200, "q");
  const Pixels one = PixelsOf(GraphFramebuffer(), 2);
  ASSERT_GT(one.size(), 20u);
  for (auto [x, y] : one) {
    EXPECT_GE(x, 30);
    EXPECT_LT(x, 46);
    EXPECT_GE(y, 200);
    EXPECT_LT(y, 216);
  }
  ClearDevice();
  SetColor(2);
  OutTextXY(30, 200, "q  q  q");
  Pixels three;
  for (int k = 0; k < 3; ++k)
    for (auto [x, y] : one) three.insert({x + 48 * k, y});
  EXPECT_EQ(PixelsOf(GraphFramebuffer(), 2), three);

  // Size 2 is size 1 with every pixel doubled.
  ClearDevice();
  SetTextStyle(0, 0, 1);
  OutTextXY(30, 200, "q");
  Pixels doubled;
  for (auto [x, y] : PixelsOf(GraphFramebuffer(), 2))
    for (int d = 0; d < 4; ++d) doubled.insert({30 + (x - 30) * 2 + d % 2, 200 + (y - 200) * 2 + d / 2});
  EXPECT_EQ(doubled, one);
}

TEST_F(DrawingTest, TextIsClippedToTheScreen) {
  ClearDevice();
  SetTextStyle(0, 0, 2);
  SetColor(2);
  OutTextXY(632, 472, "WW");
  OutTextXY(-8, -8, "W");
  for (auto [x, y] : PixelsOf(GraphFramebuffer(), 2))
    EXPECT_TRUE((x >= 632 && y >= 472) || (x < 8 && y < 8)) << x << "," << y;
  EXPECT_FALSE(PixelsOf(GraphFramebuffer(), 2).empty());
}

TEST_F(DrawingTest, SavedBoxIs258BytesAndComesBackExactly) {
  constexpr int kX = 48, kY = 278;
  EXPECT_EQ(ImageSize(kX, kY, kX + 20, kY + 20), 258);
  EXPECT_EQ(ImageSize(0, 0, 7, 0), 6 + 4 * 1 * 1);
  EXPECT_EQ(ImageSize(0, 0, 8, 0), 6 + 4 * 1 * 2);
  // Every colour under the box and around it, so a plane or a bit out of
  // place shows.
  ClearDevice();
  for (int y = kY - 1; y <= kY + 21; ++y)
    for (int x = kX - 1; x <= kX + 21; ++x) {
      SetColor(static_cast<std::uint16_t>((x * 5 + y * 3) % 16));
      Line(x, y, x, y);
    }
  const Framebuffer before = GraphFramebuffer();
  std::vector<std::uint8_t> box(258);
  GetImage(kX, kY, kX + 20, kY + 20, box.data());
  SetFillStyle(0, 0);
  Bar(kX, kY, kX + 20, kY + 20);
  EXPECT_NE(GraphFramebuffer().pixels, before.pixels);
  PutImage(kX, kY, box.data(), 0);
  EXPECT_EQ(GraphFramebuffer().pixels, before.pixels);

  // Put elsewhere it is the same picture; put twice with XOR it is gone again.
  PutImage(300, 100, box.data(), 0);
  for (int dy = 0; dy <= 20; ++dy)
    for (int dx = 0; dx <= 20; ++dx)
      ASSERT_EQ(GraphFramebuffer().At(300 + dx, 100 + dy), before.At(kX + dx, kY + dy)) << dx << "," << dy;
  const Framebuffer placed = GraphFramebuffer();
  PutImage(10, 10, box.data(), 1);
  PutImage(10, 10, box.data(), 1);
  EXPECT_EQ(GraphFramebuffer().pixels, placed.pixels);

  // Half off the screen: the visible part is put, nothing wraps.
  ClearDevice();
  PutImage(630, 470, box.data(), 0);
  for (int dy = 0; dy < 10; ++dy)
    for (int dx = 0; dx < 10; ++dx) EXPECT_EQ(GraphFramebuffer().At(630 + dx, 470 + dy), before.At(kX + dx, kY + dy));
  for (int y = 0; y < Framebuffer::kHeight; ++y)
    for (int x = 0; x < Framebuffer::kWidth; ++x)
      if (x < 630 || y < 470) {
        ASSERT_EQ(GraphFramebuffer().At(x, y), 0) << x << "," << y;
      }
}

}  // namespace
}  // namespace zodaruv
