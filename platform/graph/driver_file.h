// The graphics driver file: which adapters and modes the family serves.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zodaruv {

struct DriverMode {
  std::uint8_t adapter = 0;
  std::uint8_t number = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint16_t colours = 0;
};

struct DriverFile {
  std::string family;
  std::vector<DriverMode> modes;

  const DriverMode* Find(std::uint8_t adapter, std::uint8_t number) const;
};

// None when the bytes are not a driver file of ours.
std::optional<DriverFile> ParseDriverFile(std::span<const std::uint8_t> bytes);

}  // namespace zodaruv
