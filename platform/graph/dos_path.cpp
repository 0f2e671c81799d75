#include "platform/graph/dos_path.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>
#include <vector>

namespace zodaruv {
namespace {

std::optional<std::filesystem::path> executable_directory_override;

std::filesystem::path ExecutableDirectory() {
  if (executable_directory_override) return *executable_directory_override;
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : exe.parent_path();
}

std::optional<std::filesystem::path> DriveRoot(char letter) {
  if (std::toupper(static_cast<unsigned char>(letter)) != 'D') return std::nullopt;
  const std::filesystem::path exe_dir = ExecutableDirectory();
  if (exe_dir.empty()) return std::nullopt;
  std::error_code error;
  for (const std::filesystem::path& root : {exe_dir / "drive-d", exe_dir / ".." / "share" / "zodaruv" / "drive-d"})
    if (std::filesystem::is_directory(root, error)) return root;
  return std::nullopt;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// The entry of folder whose name matches; the exact spelling wins, then the
// first in sorted order, so the choice does not depend on the listing.
std::optional<std::filesystem::path> MatchEntry(const std::filesystem::path& folder, std::string_view name) {
  std::error_code error;
  if (std::filesystem::exists(folder / std::string(name), error)) return folder / std::string(name);
  std::vector<std::string> matches;
  for (auto it = std::filesystem::directory_iterator(folder, error); !error && it != std::filesystem::directory_iterator();
       it.increment(error)) {
    const std::string entry = it->path().filename().string();
    if (SameIgnoringCase(entry, name)) matches.push_back(entry);
  }
  if (matches.empty()) return std::nullopt;
  return folder / *std::min_element(matches.begin(), matches.end());
}

std::vector<std::string_view> SplitFolders(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find('\\', start);
    parts.push_back(path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

void SetExecutableDirectoryForTests(const std::filesystem::path& directory) {
  executable_directory_override = directory;
}

std::optional<std::filesystem::path> FindDosFile(std::string_view name) {
  // A host separator or a NUL in a name would reach folders DOS could not.
  if (name.empty() || name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos)
    return std::nullopt;
  std::filesystem::path folder;
  std::size_t depth = 0;  // folders entered below the drive root
  bool on_drive = false;
  if (name.size() >= 2 && name[1] == ':') {
    const auto root = DriveRoot(name[0]);
    if (!root) return std::nullopt;
    folder = *root;
    on_drive = true;
    name.remove_prefix(2);
    if (!name.empty() && name.front() == '\\') name.remove_prefix(1);
  } else {
    // The root of the current drive is no folder of this host.
    if (name.front() == '\\') return std::nullopt;
    folder = ".";
  }
  const std::vector<std::string_view> parts = SplitFolders(name);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    if (part.empty()) return std::nullopt;
    if (part == ".") continue;
    if (part == "..") {
      // As on DOS, the root's parent is the root itself.
      if (!on_drive || depth > 0) {
        folder /= "..";
        if (depth > 0) --depth;
      }
      continue;
    }
    const auto entry = MatchEntry(folder, part);
    if (!entry) return std::nullopt;
    std::error_code error;
    if (i + 1 < parts.size() && !std::filesystem::is_directory(*entry, error)) return std::nullopt;
    folder = *entry;
    ++depth;
  }
  return folder;
}

}  // namespace zodaruv
