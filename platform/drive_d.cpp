/*
 * Lists candidate folders from the executable's place and the compiled-in paths, then takes the
 * first that is a directory. The folders tried are recorded on the way, so DriveDMissingNote can
 * name them after a failed search.
 */
#include "platform/drive_d.h"

#include <algorithm>
#include <system_error>

namespace zodaruv {

DriveDSearch SearchDriveD(const std::vector<std::filesystem::path>& candidates) {
  DriveDSearch search;
  for (const std::filesystem::path& folder : candidates) {
    search.searched.push_back(folder);
    std::error_code error;
    // With an error_code this gives false instead of throwing, so a missing or unreadable
    // candidate just moves the search on.
    if (std::filesystem::is_directory(folder, error)) {
      search.found = folder;
      break;
    }
  }
  return search;
}

std::vector<std::filesystem::path> DriveDCandidates(const std::filesystem::path& exe_dir) {
  std::vector<std::filesystem::path> candidates;
  const auto add = [&](const std::filesystem::path& folder) {
    // Purely textual: /opt/bin/../share becomes /opt/share, so two spellings of one folder are
    // searched and reported once, but symlinks are not resolved.
    const std::filesystem::path normal = folder.lexically_normal();
    if (std::find(candidates.begin(), candidates.end(), normal) == candidates.end()) candidates.push_back(normal);
  };
  add(exe_dir / "drive-d");
  add(ZODARUV_INSTALLED_DRIVE_D);
  add(exe_dir / ZODARUV_DRIVE_D_FROM_BINDIR);
  add(exe_dir / ".." / "share" / "zodaruv" / "drive-d");
  return candidates;
}

DriveDSearch SearchDriveD() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  // Without the link the executable's folder is unknown, and only the compiled-in path needs no
  // folder to start from.
  if (error) return SearchDriveD({std::filesystem::path(ZODARUV_INSTALLED_DRIVE_D)});
  return SearchDriveD(DriveDCandidates(exe.parent_path()));
}

std::optional<std::filesystem::path> FindDriveD() { return SearchDriveD().found; }

std::string DriveDMissingNote(const DriveDSearch& search) {
  std::string note = "zodaruv: drive D: with the graphics driver and fonts not found; searched";
  for (std::size_t i = 0; i < search.searched.size(); ++i) note += (i ? ", " : " ") + search.searched[i].string();
  return note + "\n";
}

}  // namespace zodaruv
