/*
 * Saves made-up pictures through SaveScreenshot into a temporary folder and judges the result from
 * outside, by decoding the files with libpng and looking at what the folder holds. The pictures
 * are colour numbers, which the tests turn into the expected colours through kEgaPalette and
 * DotAt. The time given is fixed, so the file names can be foretold.
 */
#include "platform/backends/sdl_window/screenshot.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/backends/sdl_window/frame_scaling.h"
#include "platform/palette.h"

namespace zodaruv {
namespace {

namespace fs = std::filesystem;

// A width of 0 stands for a file that could not be read.
struct Png {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
};

// Both ways to fail return before the size is set, so a caller that checks the width also learns
// of a missing or broken file.
Png Read(const fs::path& path) {
  Png png;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return png;
  // Set after the header is read, which fills in the file's own format, and before PNG_IMAGE_SIZE,
  // which reckons with it: 640 x 480 x 3 is 921600 bytes.
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return png;
  png.width = static_cast<int>(image.width);
  png.height = static_cast<int>(image.height);
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) png.pixels.push_back(Rgb{rgb[i], rgb[i + 1], rgb[i + 2]});
  return png;
}

bool Same(const Rgb& a, const Rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/screenshot_test.XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder_ = name;
    // tm counts years from 1900 and months from 0, so month 7 is August and the names below begin
    // with 20240803-215207.
    at_.tm_year = 2024 - 1900;
    at_.tm_mon = 7;
    at_.tm_mday = 3;
    at_.tm_hour = 21;
    at_.tm_min = 52;
    at_.tm_sec = 7;
  }
  void TearDown() override {
    // One test takes the right to write away; without it, files left in the folder could not be
    // removed.
    chmod(folder_.c_str(), 0700);
    fs::remove_all(folder_);
  }
  fs::path folder_;
  std::tm at_{};
};

// One byte per dot, row after row, with numbers from 0 to 15. A row starts 3 further on than the
// one above: dot 0,0 is 0, dot 1,0 is 1, dot 0,1 is 3. Neighbouring rows therefore differ, and a
// picture shifted by a row or with its axes swapped does not pass.
std::vector<std::uint8_t> Picture(int width, int height) {
  std::vector<std::uint8_t> dots(static_cast<std::size_t>(width * height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      dots[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>((x + 3 * y) % 16);
  return dots;
}

TEST_F(ScreenshotTest, TheScreenIsSavedAt640x480InEgaColoursAsTheWindowDrawsIt) {
  // Both rounds save at the same time of day, so the second reads the file by the path it was
  // given and not by a name of its own.
  for (const int height : {480, 400}) {
    SCOPED_TRACE(height);
    const std::vector<std::uint8_t> dots = Picture(640, height);
    const SavedScreenshot saved = SaveScreenshot(folder_, dots.data(), 640, height, at_);
    ASSERT_FALSE(saved.path.empty()) << saved.error;
    const Png png = Read(saved.path);
    ASSERT_EQ(png.width, 640);
    ASSERT_EQ(png.height, 480);
    // The graphics screen dot for dot; the text mode's rows spread over 480.
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        // The row of the source that lands on row y of the 480 in the file.
        const int dot_row = DotAt(y, 480, height);
        const Rgb& want = kEgaPalette[dots[static_cast<std::size_t>(dot_row * 640 + x)]];
        ASSERT_TRUE(Same(png.pixels[static_cast<std::size_t>(y * 640 + x)], want)) << x << "," << y;
      }
  }
}

TEST_F(ScreenshotTest, AScreenshotIsNeverWrittenOverAFileThatIsThere) {
  const std::vector<std::uint8_t> dots = Picture(640, 480);
  // The first name is taken by a file of the user's, the second by a link
  // to another: both are left as they are.
  {
    std::ofstream(folder_ / "zodaruv-20240803-215207.png") << "mine";
    std::ofstream(folder_ / "elsewhere") << "theirs";
  }
  // Opening this name for writing would follow the link and destroy the file behind it, so a link
  // has to count as a taken name.
  fs::create_symlink(folder_ / "elsewhere", folder_ / "zodaruv-20240803-215207-2.png");
  const SavedScreenshot first = SaveScreenshot(folder_, dots.data(), 640, 480, at_);
  const SavedScreenshot second = SaveScreenshot(folder_, dots.data(), 640, 480, at_);
  // The plain name and -2 are taken, so the first free one is -3; that file then pushes the second
  // save on to -4.
  EXPECT_EQ(first.path, folder_ / "zodaruv-20240803-215207-3.png");
  EXPECT_EQ(second.path, folder_ / "zodaruv-20240803-215207-4.png");
  std::string mine, theirs;
  std::ifstream(folder_ / "zodaruv-20240803-215207.png") >> mine;
  std::ifstream(folder_ / "elsewhere") >> theirs;
  EXPECT_EQ(mine, "mine");
  EXPECT_EQ(theirs, "theirs");
  // The later file is a whole picture, not just a name that was reserved.
  EXPECT_EQ(Read(second.path).width, 640);
}

TEST_F(ScreenshotTest, AFolderThatCannotBeWrittenGivesAnErrorAndNoFile) {
  if (geteuid() == 0) {
    // Root writes anywhere: a folder that is not there stands in.
    const std::vector<std::uint8_t> dots = Picture(640, 480);
    const SavedScreenshot saved = SaveScreenshot(folder_ / "gone", dots.data(), 640, 480, at_);
    EXPECT_TRUE(saved.path.empty());
    EXPECT_NE(saved.error.find("No such file or directory"), std::string::npos) << saved.error;
    return;
  }
  // Reading and entering stay allowed, so the folder can still be listed below, but no file can be
  // created in it.
  chmod(folder_.c_str(), 0500);
  const std::vector<std::uint8_t> dots = Picture(640, 480);
  const SavedScreenshot saved = SaveScreenshot(folder_, dots.data(), 640, 480, at_);
  EXPECT_TRUE(saved.path.empty());
  EXPECT_NE(saved.error.find("Permission denied"), std::string::npos) << saved.error;
  EXPECT_TRUE(fs::is_empty(folder_));
}

}  // namespace
}  // namespace zodaruv
