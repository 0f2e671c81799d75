// Reading the library's data files from the host: read-only, only regular
// files, only up to a size that a file of ours can have.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace zodaruv {

// None when the file cannot be opened, is not a regular file, is larger
// than max_bytes or cannot be read whole.
std::optional<std::vector<std::uint8_t>> ReadDataFile(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace zodaruv
