// Where drive D: (the graphics driver and font files) is on this machine.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zodaruv {

struct DriveDSearch {
  std::optional<std::filesystem::path> found;
  std::vector<std::filesystem::path> searched;  // in order, up to the one found
};

// The first folder of candidates that exists.
DriveDSearch SearchDriveD(const std::vector<std::filesystem::path>& candidates);

// The folders this executable looks in, in order: drive-d beside it (only a
// build tree has one, so it never hides an install), the data folder
// compiled in from the install prefix, then that folder and the older
// share/zodaruv one relative to the executable (an installed tree moved).
std::vector<std::filesystem::path> DriveDCandidates(const std::filesystem::path& exe_dir);

// For the running executable.
DriveDSearch SearchDriveD();
std::optional<std::filesystem::path> FindDriveD();

// One line for standard error that names the folders searched in vain.
std::string DriveDMissingNote(const DriveDSearch& search);

}  // namespace zodaruv
