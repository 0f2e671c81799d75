#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "packaging/icons/drawn_icons.h"
#include "packaging/icons/icon_crops.h"
#include "packaging/icons/png.h"
#include "piano/piano.h"
#include "platform/backends/headless/headless_host.h"
#include "platform/console.h"
#include "platform/graph/graph.h"
#include "platform/palette.h"

namespace zodaruv::icons {
namespace {

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// Reads the chunks back as a PNG decoder would: lengths, types, checksums,
// and the pixel rows inflated.
TEST(Png, ChunksCheckAndThePixelsInflateBackRowByRow) {
  RgbImage image{3, 2, {}};
  for (int i = 0; i < 18; ++i) image.rgb.push_back(static_cast<std::uint8_t>(i * 14));
  const std::vector<std::uint8_t> png = EncodePng(image);
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
  std::vector<std::string> types;
  std::vector<std::uint8_t> header, packed;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = U32(png, at);
    ASSERT_LE(at + 12 + length, png.size());
    const std::string type(png.begin() + at + 4, png.begin() + at + 8);
    types.push_back(type);
    EXPECT_EQ(U32(png, at + 8 + length), crc32(0, png.data() + at + 4, length + 4)) << type;
    const auto data = png.begin() + at + 8;
    if (type == "IHDR") header.assign(data, data + length);
    if (type == "IDAT") packed.insert(packed.end(), data, data + length);
    at += 12 + length;
  }
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  ASSERT_EQ(header.size(), 13u);
  EXPECT_EQ(U32(header, 0), 3u);
  EXPECT_EQ(U32(header, 4), 2u);
  EXPECT_EQ(std::vector<std::uint8_t>(header.begin() + 8, header.end()), (std::vector<std::uint8_t>{8, 2, 0, 0, 0}));
  std::vector<std::uint8_t> raw(2 * (1 + 9));
  uLongf raw_size = raw.size();
  ASSERT_EQ(uncompress(raw.data(), &raw_size, packed.data(), packed.size()), Z_OK);
  ASSERT_EQ(raw_size, raw.size());
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(raw[y * 10], 0) << "filter of row " << y;
    EXPECT_EQ(std::vector<std::uint8_t>(raw.begin() + y * 10 + 1, raw.begin() + y * 10 + 10),
              std::vector<std::uint8_t>(image.rgb.begin() + y * 9, image.rgb.begin() + y * 9 + 9));
  }
}

class IconsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    HeadlessHost host;
    host.SetDriveD(ZODARUV_BUILT_DRIVE_D);
    UseHost(host);
    StartConsole();
    InitGraphLibrary();
    std::int16_t driver = 0, mode = 0;
    InitGraph(driver, mode, DriverPath);
    ASSERT_EQ(GraphResult(), grOk);
    DrawPianoPicture();
    picture_ = GraphFramebuffer();
    CloseGraph();
  }
  static Framebuffer picture_;
};
Framebuffer IconsTest::picture_;

// A crop whose edge runs through a label would show a cut letter.
TEST_F(IconsTest, EveryCropLiesInThePictureAndCutsNoLetter) {
  for (const IconCrop& crop : kIconCrops) {
    SCOPED_TRACE(crop.size);
    ASSERT_EQ(crop.side % crop.size, 0);
    ASSERT_GE(crop.x, 0);
    ASSERT_GE(crop.y, 0);
    ASSERT_LE(crop.x + crop.side, Framebuffer::kWidth);
    ASSERT_LE(crop.y + crop.side, Framebuffer::kHeight);
    int lit_inside = 0;
    for (int y = crop.y; y < crop.y + crop.side; ++y)
      for (int x = crop.x; x < crop.x + crop.side; ++x) {
        const bool edge = x == crop.x || y == crop.y || x == crop.x + crop.side - 1 || y == crop.y + crop.side - 1;
        if (picture_.At(x, y) == 0) continue;
        if (edge) ADD_FAILURE() << "lit pixel on the edge at (" << x << ", " << y << ")";
        ++lit_inside;
      }
    EXPECT_GT(lit_inside, crop.side * crop.side / 100) << "too little of the picture";
  }
}

TEST_F(IconsTest, EachIconPixelIsTheMeanOfItsSquare) {
  const IconCrop crop{2, 22, 192, 32};  // two by two squares of 16 around the Q
  const RgbImage icon = Icon(picture_, crop);
  ASSERT_EQ(icon.width, 2);
  ASSERT_EQ(icon.rgb.size(), 12u);
  for (int i = 0; i < 4; ++i) {
    long sum = 0;
    for (int dy = 0; dy < 16; ++dy)
      for (int dx = 0; dx < 16; ++dx)
        sum += kEgaPalette[picture_.At(crop.x + (i % 2) * 16 + dx, crop.y + (i / 2) * 16 + dy)].g;
    EXPECT_EQ(icon.rgb[i * 3 + 1], (sum + 128) / 256) << i;
    EXPECT_GT(icon.rgb[i * 3 + 1], 0) << "the Q is green in every quarter";
  }
  // At the smallest crop, 32 pixels, the Q's 2x2 blocks become single green pixels.
  const RgbImage small = Icon(picture_, kIconCrops[0]);
  int green = 0;
  for (std::size_t i = 0; i < small.rgb.size(); i += 3)
    if (small.rgb[i] == 0 && small.rgb[i + 1] == 0xAA && small.rgb[i + 2] == 0) ++green;
  EXPECT_GT(green, 10);
}

// Light runs along a row of an icon: a key's width each.
std::vector<int> LitRuns(const RgbImage& icon, int y) {
  std::vector<int> runs;
  int run = 0;
  for (int x = 0; x <= icon.width; ++x) {
    const bool lit = x < icon.width && icon.rgb[(y * icon.width + x) * 3 + 1] > 0;
    if (lit) ++run;
    if (!lit && run > 0) runs.push_back(run), run = 0;
  }
  return runs;
}

// Read across, a drawn icon is a piano's keys: three white keys side by
// side at the bottom, and at the top the same three narrowed by the two
// black keys between them, each wider than the gap between white keys.
TEST(DrawnIcons, ShowThreeKeysWithTheTwoBlackKeysBetween) {
  for (const DrawnIcon& drawn : kDrawnIcons) {
    SCOPED_TRACE(drawn.size);
    const RgbImage icon = Draw(drawn);
    ASSERT_EQ(icon.width, drawn.size);
    ASSERT_EQ(icon.height, drawn.size);
    ASSERT_EQ(icon.rgb.size(), std::size_t(drawn.size) * drawn.size * 3);
    int top = 0, bottom = drawn.size - 1;
    while (top < drawn.size && LitRuns(icon, top).empty()) ++top;
    while (bottom > top && LitRuns(icon, bottom).empty()) --bottom;
    ASSERT_LT(top, bottom);
    EXPECT_GE(bottom - top + 1, drawn.size / 2) << "keys too short to read";
    const std::vector<int> upper = LitRuns(icon, top), lower = LitRuns(icon, bottom);
    ASSERT_EQ(upper.size(), 3u);
    ASSERT_EQ(lower.size(), 3u);
    int lit_upper = 0, lit_lower = 0;
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(upper[i], 2) << "key " << i << " vanishes under the black keys";
      lit_upper += upper[i];
      lit_lower += lower[i];
    }
    // Each black key hides more of the white keys than the gap between them.
    EXPECT_GE(lit_lower - lit_upper, 2 * 2);
  }
}

TEST(DrawnIcons, AMistakeInTheDrawingIsCaught) {
  DrawnIcon short_row{2, {"..", "."}};
  EXPECT_THROW(Draw(short_row), std::invalid_argument);
  DrawnIcon unknown_pixel{2, {"..", ".x"}};
  EXPECT_THROW(Draw(unknown_pixel), std::invalid_argument);
  DrawnIcon extra_row{2, {"..", "..", ".."}};
  EXPECT_THROW(Draw(extra_row), std::invalid_argument);
}

}  // namespace
}  // namespace zodaruv::icons
