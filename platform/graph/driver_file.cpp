/*
 * Reads the file strictly in order: magic, version, length-prefixed family name, then a counted
 * table of modes. Nothing is returned unless the whole of it fits.
 */
#include "platform/graph/driver_file.h"

#include "platform/graph/byte_reader.h"
#include "platform/graph/file_formats.h"

namespace zodaruv {

const DriverMode* DriverFile::Find(std::uint8_t adapter, std::uint8_t number) const {
  // The first match wins, and the pointer leads into modes, so it lasts only while that vector is
  // unchanged.
  for (const DriverMode& mode : modes)
    if (mode.adapter == adapter && mode.number == number) return &mode;
  return nullptr;
}

std::optional<DriverFile> ParseDriverFile(std::span<const std::uint8_t> bytes) {
  using namespace graph_files;
  ByteReader in(bytes);
  if (!in.Expect(kDriverMagic, sizeof kDriverMagic) || in.U16() != kDriverVersion) return std::nullopt;
  DriverFile driver;
  const std::size_t name_length = in.U8();
  if (name_length == 0 || name_length > kMaxFamilyName) return std::nullopt;
  // If the name is cut short, Bytes gives an empty span and the count then reads as 0, which is
  // refused.
  for (std::uint8_t ch : in.Bytes(name_length)) {
    if (ch < 'A' || ch > 'Z') return std::nullopt;
    driver.family.push_back(static_cast<char>(ch));
  }
  const std::size_t count = in.U8();
  if (count == 0 || count > kMaxModes) return std::nullopt;
  for (std::size_t i = 0; i < count; ++i) {
    DriverMode mode;
    mode.adapter = in.U8();
    mode.number = in.U8();
    mode.width = in.U16();
    mode.height = in.U16();
    mode.colours = in.U16();
    driver.modes.push_back(mode);
  }
  // Rejects both a truncated mode table, whose missing fields read as 0, and bytes left over after
  // it.
  if (!in.AtEnd()) return std::nullopt;
  return driver;
}

}  // namespace zodaruv
