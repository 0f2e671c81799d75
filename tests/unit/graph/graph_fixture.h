// A headless host and a scratch folder per test: the current directory and
// drive D: (scratch/bin/drive-d) both lie in it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/backends/headless/headless_host.h"
#include "platform/console.h"
#include "platform/graph/graph.h"

namespace zodaruv {

// A file that cannot be opened gives an empty vector and no error, since the iterator of a failed
// stream is at its end from the start.
inline std::vector<std::uint8_t> BuiltFile(const std::string& name) {
  std::ifstream in(std::string(ZODARUV_BUILT_BGI_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// An output stream creates the file but not its folders, so the parents are made first; a file
// already there is overwritten.
inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class GraphFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at once in separate processes out of
    // each other's folders.
    scratch_ =
        std::filesystem::temp_directory_path() / ("zodaruv-graph-" + std::to_string(getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(scratch_);
    std::filesystem::create_directories(scratch_ / "bin");
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(scratch_);
    host.SetDriveD(DriveD());
    UseHost(host);
    StartConsole();
    InitGraphLibrary();
  }
  void TearDown() override {
    CloseGraph();
    // The current directory is inside the scratch folder, so step out before deleting it;
    // otherwise the next SetUp could not read the current directory.
    std::filesystem::current_path(old_cwd_);
    std::filesystem::remove_all(scratch_);
  }

  std::filesystem::path DriveD() const { return scratch_ / "bin" / "drive-d"; }
  // The built files under the folder DriverPath names, in the case given.
  void InstallOnDriveD(const std::string& folders = "RUVIZUV/BGI") {
    // The default folders are in upper case and Open's default path in lower, so using both
    // defaults also tries a lookup that ignores case.
    for (const char* name : {"EGAVGA.BGI", "TRIP.CHR", "LITT.CHR"})
      WriteBytes(DriveD() / folders / name, BuiltFile(name));
  }
  bool Open(std::string_view path = "d:\\ruvizuv\\bgi") {
    std::int16_t driver = 0, mode = 0;
    InitGraph(driver, mode, path);
    return GraphResult() == grOk && host.DisplayOpen();
  }

  HeadlessHost host;
  std::filesystem::path scratch_;
  std::filesystem::path old_cwd_;
};

// The smallest rectangle holding every pixel of a colour; empty: x1 > x2.
struct Extent {
  // Inclusive bounds, started inside out so that the first match sets all four: a lone pixel at
  // (5, 7) gives x1 = x2 = 5 and y1 = y2 = 7. With no match x1 stays above x2, and as both axes
  // change together, testing x is enough.
  int x1 = 1 << 20, y1 = 1 << 20, x2 = -1, y2 = -1;
  bool Empty() const { return x1 > x2; }
};
inline Extent ExtentOf(const Framebuffer& fb, std::uint8_t colour) {
  Extent e;
  for (int y = 0; y < Framebuffer::kHeight; ++y)
    for (int x = 0; x < Framebuffer::kWidth; ++x)
      if (fb.At(x, y) == colour) {
        e.x1 = std::min(e.x1, x);
        e.y1 = std::min(e.y1, y);
        e.x2 = std::max(e.x2, x);
        e.y2 = std::max(e.y2, y);
      }
  return e;
}

}  // namespace zodaruv
