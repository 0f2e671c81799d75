/*
 * Checks the icon code from the file format up to the pictures. Encoded PNGs are taken apart by
 * ReadChunks and unpacked by Inflate, which uses zlib rather than the encoder's own code, and then
 * compared byte by byte. The crop tests share one piano picture, drawn once on a headless host,
 * and compare icons with its pixels. The drawn icons need no picture: their rows are measured as
 * runs of lit pixels.
 */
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

// PNG numbers are big-endian. The bytes are widened before the shift, as a byte of 128 or more
// shifted by 24 would not fit a signed int. The caller makes sure that four bytes remain.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// The types stand in file order, so a test can check the sequence of chunks as well as their
// presence.
struct Chunks {
  std::vector<std::string> types;
  std::vector<std::uint8_t> header, palette, packed;
};

// Reads the chunks back as a PNG decoder would: lengths, types, checksums.
Chunks ReadChunks(const std::vector<std::uint8_t>& png) {
  Chunks chunks;
  EXPECT_GT(png.size(), 8u);
  EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
  // Chunks start after the 8-byte signature. Each has 12 bytes besides its data: length, type and
  // checksum, four bytes each.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = U32(png, at);
    // Checked before any data is touched. With a wrong length the next chunk cannot be found
    // either, so reading stops here.
    if (at + 12 + length > png.size()) {
      ADD_FAILURE() << "a chunk runs past the file's end";
      break;
    }
    const std::string type(png.begin() + at + 4, png.begin() + at + 8);
    chunks.types.push_back(type);
    // The checksum covers the type and the data but not the length field, hence the start at +4
    // and the four extra bytes.
    EXPECT_EQ(U32(png, at + 8 + length), crc32(0, png.data() + at + 4, length + 4)) << type;
    const auto data = png.begin() + at + 8;
    if (type == "IHDR") chunks.header.assign(data, data + length);
    if (type == "PLTE") chunks.palette.assign(data, data + length);
    // Image data may be split over several IDAT chunks that form one zlib stream, so these are
    // joined.
    if (type == "IDAT") chunks.packed.insert(chunks.packed.end(), data, data + length);
    at += 12 + length;
  }
  return chunks;
}

std::vector<std::uint8_t> Inflate(const std::vector<std::uint8_t>& packed, std::size_t size) {
  std::vector<std::uint8_t> raw(size);
  // Goes in as the room available and comes back as the bytes written. Too much data fails the
  // first check and too little the second, so the size must match exactly.
  uLongf raw_size = raw.size();
  EXPECT_EQ(uncompress(raw.data(), &raw_size, packed.data(), packed.size()), Z_OK);
  EXPECT_EQ(raw_size, raw.size());
  return raw;
}

TEST(Png, ChunksCheckAndThePixelsInflateBackRowByRow) {
  RgbImage image{3, 2, {}};
  // Eighteen different bytes, 0 to 238 in steps of 14, so a swapped channel or pixel shows.
  for (int i = 0; i < 18; ++i) image.rgb.push_back(static_cast<std::uint8_t>(i * 14));
  const Chunks png = ReadChunks(EncodePng(image));
  EXPECT_EQ(png.types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  ASSERT_EQ(png.header.size(), 13u);
  EXPECT_EQ(U32(png.header, 0), 3u);
  EXPECT_EQ(U32(png.header, 4), 2u);
  EXPECT_EQ(std::vector<std::uint8_t>(png.header.begin() + 8, png.header.end()),
            (std::vector<std::uint8_t>{8, 2, 0, 0, 0}));
  // Two rows, each a filter byte and three pixels of three bytes: 20 bytes, with row y starting at
  // y * 10.
  const std::vector<std::uint8_t> raw = Inflate(png.packed, 2 * (1 + 9));
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(raw[y * 10], 0) << "filter of row " << y;
    EXPECT_EQ(std::vector<std::uint8_t>(raw.begin() + y * 10 + 1, raw.begin() + y * 10 + 10),
              std::vector<std::uint8_t>(image.rgb.begin() + y * 9, image.rgb.begin() + y * 9 + 9));
  }
}

// Four bits a pixel, the left one high, an odd width padded to the byte;
// the palette is the EGA's, in order.
TEST(Png, AnIndexedPictureKeepsEachPixelsColourIndex) {
  IndexedImage image{3, 2, {0, 15, 7, 10, 1, 4}};
  const Chunks png = ReadChunks(EncodeIndexedPng(image, kEgaPalette));
  EXPECT_EQ(png.types, (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
  ASSERT_EQ(png.header.size(), 13u);
  EXPECT_EQ(U32(png.header, 0), 3u);
  EXPECT_EQ(U32(png.header, 4), 2u);
  EXPECT_EQ(std::vector<std::uint8_t>(png.header.begin() + 8, png.header.end()),
            (std::vector<std::uint8_t>{4, 3, 0, 0, 0}));
  ASSERT_EQ(png.palette.size(), 48u);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(png.palette[i * 3], kEgaPalette[i].r) << i;
    EXPECT_EQ(png.palette[i * 3 + 1], kEgaPalette[i].g) << i;
    EXPECT_EQ(png.palette[i * 3 + 2], kEgaPalette[i].b) << i;
  }
  // Three pixels of four bits take 12 bits, padded to two bytes after the filter byte. Row 0 holds
  // 0, 15, 7 and packs to 0F 70; row 1 holds 10, 1, 4 and packs to A1 40.
  EXPECT_EQ(Inflate(png.packed, 2 * (1 + 2)), (std::vector<std::uint8_t>{0, 0x0F, 0x70, 0, 0xA1, 0x40}));
}

class IconsTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite. The picture is copied before CloseGraph, and the tests only
  // read that copy, so their order does not matter.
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
  std::vector<IconCrop> crops(kIconCrops.begin(), kIconCrops.end());
  crops.insert(crops.end(), kPageIconCrops.begin(), kPageIconCrops.end());
  for (const IconCrop& crop : crops) {
    SCOPED_TRACE(crop.size);
    // A crop may be shrunk or enlarged, but only by a whole number, so that each icon pixel
    // matches whole picture pixels.
    ASSERT_TRUE(crop.side % crop.size == 0 || crop.size % crop.side == 0) << "not a whole factor";
    ASSERT_GE(crop.x, 0);
    ASSERT_GE(crop.y, 0);
    ASSERT_LE(crop.x + crop.side, Framebuffer::kWidth);
    ASSERT_LE(crop.y + crop.side, Framebuffer::kHeight);
    int lit_inside = 0;
    for (int y = crop.y; y < crop.y + crop.side; ++y)
      for (int x = crop.x; x < crop.x + crop.side; ++x) {
        // The outermost ring of the crop must be colour 0: a letter that crosses the border would
        // light a pixel there.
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
    // Each square has 256 pixels; adding 128 before dividing rounds to the nearest value, so a sum
    // of 384, a mean of 1.5, gives 2.
    EXPECT_EQ(icon.rgb[i * 3 + 1], (sum + 128) / 256) << i;
    EXPECT_GT(icon.rgb[i * 3 + 1], 0) << "the Q is green in every quarter";
  }
  // At the smallest crop, 32 pixels, the Q's 2x2 blocks become single green pixels.
  const RgbImage small = Icon(picture_, kIconCrops[0]);
  // Pure green survives the averaging only where a whole block was that green; a block mixed with
  // black would come out darker.
  int green = 0;
  for (std::size_t i = 0; i < small.rgb.size(); i += 3)
    if (small.rgb[i] == 0 && small.rgb[i + 1] == 0xAA && small.rgb[i + 2] == 0) ++green;
  EXPECT_GT(green, 10);
}

// The page's icons are the picture's own pixels, each a square of the
// same index: no colour the picture does not have.
TEST_F(IconsTest, APageIconIsThePicturesOwnPixelsEnlarged) {
  for (const IconCrop& crop : kPageIconCrops) {
    SCOPED_TRACE(crop.size);
    const IndexedImage icon = PageIcon(picture_, crop);
    ASSERT_EQ(icon.width, crop.size);
    ASSERT_EQ(icon.height, crop.size);
    ASSERT_EQ(icon.indices.size(), std::size_t(crop.size) * crop.size);
    // Dividing an icon coordinate by this finds its source pixel: at a factor of 3, columns 0 to 2
    // all come from the crop's first column.
    const int factor = crop.size / crop.side;
    // Mismatches are counted so that a wrong icon gives one failure, not one for each pixel.
    int differ = 0;
    for (int y = 0; y < crop.size; ++y)
      for (int x = 0; x < crop.size; ++x)
        differ += icon.indices[y * crop.size + x] != picture_.At(crop.x + x / factor, crop.y + y / factor);
    EXPECT_EQ(differ, 0);
  }
}

// Light runs along a row of an icon: a key's width each.
std::vector<int> LitRuns(const RgbImage& icon, int y) {
  std::vector<int> runs;
  int run = 0;
  // Goes one step past the row, where lit is false without reading a pixel, so a run that touches
  // the right edge is still recorded.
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
    // Skips the dark margins, so the first and last lit rows are the tops and bottoms of the keys.
    int top = 0, bottom = drawn.size - 1;
    while (top < drawn.size && LitRuns(icon, top).empty()) ++top;
    while (bottom > top && LitRuns(icon, bottom).empty()) --bottom;
    ASSERT_LT(top, bottom);
    EXPECT_GE(bottom - top + 1, drawn.size / 2) << "keys too short to read";
    const std::vector<int> upper = LitRuns(icon, top), lower = LitRuns(icon, bottom);
    ASSERT_EQ(upper.size(), 3u);
    ASSERT_EQ(lower.size(), 3u);
    // Compares the white left showing in the two rows. Were the keys 10, 10, 10 at the bottom and
    // 8, 6, 8 at the top, the black keys would hide 8 more pixels than the gaps do; at least 4 are
    // asked, two for each black key.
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

// Three faults in a 2 by 2 drawing, each alone: a row too short, a character that stands for no
// pixel, and a row too many. Draw must throw for each one.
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
