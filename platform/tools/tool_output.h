// Little-endian output for the build's file converters.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zodaruv::tools {

struct Bytes {
  std::vector<std::uint8_t> data;
  void U8(int v) { data.push_back(static_cast<std::uint8_t>(v & 0xFF)); }
  // Low byte first: 0x1234 is stored as 34 12, and bits above the sixteenth are dropped.
  void U16(int v) {
    U8(v);
    U8(v >> 8);
  }
  void Raw(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    data.insert(data.end(), b, b + n);
  }
};

inline bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& data) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // The close comes first so that it runs even after a short write; it also flushes buffered
  // bytes, so a full disk may show only here.
  return std::fclose(f) == 0 && ok;
}

[[noreturn]] inline void Die(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(1);
}

}  // namespace zodaruv::tools
