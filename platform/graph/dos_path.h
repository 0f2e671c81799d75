// DOS file names on this host. "\" separates folders and every name matches
// case-insensitively. Drive D: is the folder drive-d beside the executable,
// or ../share/zodaruv/drive-d relative to it once installed; no other drive
// exists. A name without a drive is taken from the current directory.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace zodaruv {

// The host path of an existing entry, or none when the drive, a folder or
// the entry itself is missing, or the name is not a plain DOS name.
std::optional<std::filesystem::path> FindDosFile(std::string_view dos_name);

// Tests put drive D: where they like by naming the executable's folder.
void SetExecutableDirectoryForTests(const std::filesystem::path& directory);

}  // namespace zodaruv
