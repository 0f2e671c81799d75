// Where drive D: is on this machine: the folder drive-d beside the
// executable (a build tree), or ../share/zodaruv/drive-d relative to it once
// installed.
#pragma once

#include <filesystem>
#include <optional>

namespace zodaruv {

std::optional<std::filesystem::path> FindDriveD();

}  // namespace zodaruv
