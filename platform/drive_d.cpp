#include "platform/drive_d.h"

#include <system_error>

namespace zodaruv {

std::optional<std::filesystem::path> FindDriveD() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  const std::filesystem::path dir = exe.parent_path();
  for (const std::filesystem::path& root : {dir / "drive-d", dir / ".." / "share" / "zodaruv" / "drive-d"})
    if (std::filesystem::is_directory(root, error)) return root;
  return std::nullopt;
}

}  // namespace zodaruv
