#include "platform/graph/dos_path.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>
#include <vector>

namespace zodaruv {
namespace {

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
  for (auto it = std::filesystem::directory_iterator(folder, error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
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

std::optional<std::filesystem::path> FindDosFile(std::string_view name,
                                                 const std::optional<std::filesystem::path>& drive_d) {
  // A host separator or a NUL in a name would reach folders DOS could not.
  if (name.empty() || name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos)
    return std::nullopt;
  std::filesystem::path folder;
  std::size_t depth = 0;  // folders entered below the drive root
  bool on_drive = false;
  if (name.size() >= 2 && name[1] == ':') {
    if (std::toupper(static_cast<unsigned char>(name[0])) != 'D' || !drive_d) return std::nullopt;
    folder = *drive_d;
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
