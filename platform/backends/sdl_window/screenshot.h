// The screen saved as a PNG at 1:1: the picture as the window draws it at
// 640x480 (the graphics screen dot for dot, the text mode's 400 rows on the
// monitor's 480), in the EGA palette.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

namespace zodaruv {

struct SavedScreenshot {
  std::filesystem::path path;  // empty when nothing was saved
  std::string error;           // why not
};

// Into folder, named zodaruv-YYYYMMDD-HHMMSS.png after the local time at,
// with -2, -3, ... before the extension when that name is taken: never
// over a file that is there. Nothing is left behind when writing fails.
SavedScreenshot SaveScreenshot(const std::filesystem::path& folder, const std::uint8_t* dots, int width, int height,
                               const std::tm& at);

}  // namespace zodaruv
