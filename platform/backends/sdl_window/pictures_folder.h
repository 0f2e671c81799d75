// Where a screenshot goes: the desktop's pictures folder as xdg-user-dir
// names it, else ~/Pictures, else the current folder.
#pragma once

#include <filesystem>

namespace zodaruv {

std::filesystem::path PicturesFolder();

}  // namespace zodaruv
