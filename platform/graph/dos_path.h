// DOS file names on this host. "\" separates folders and every name matches
// case-insensitively. Drive D: is a host folder the host names; no other
// drive exists. A name without a drive is taken from the current directory.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace zodaruv {

// The host path of an existing entry, or none when the drive, a folder or
// the entry itself is missing, or the name is not a plain DOS name.
std::optional<std::filesystem::path> FindDosFile(std::string_view dos_name,
                                                 const std::optional<std::filesystem::path>& drive_d);

}  // namespace zodaruv
