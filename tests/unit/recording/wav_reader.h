// The tests' reading of a recording, as a player reads it: the header's
// fields and sizes, then the samples.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zodaruv {

// valid is set last, so a reading that fails a check leaves it false and samples empty, though
// rate may be filled by then.
struct ReadWav {
  bool valid = false;  // RIFF/WAVE, PCM mono 16-bit, sizes matching the file
  int rate = 0;
  std::vector<float> samples;
};

// The caller makes sure that four bytes are there. The top byte is widened before its shift, as
// 128 or more moved up 24 bits would not fit a signed int.
inline std::uint32_t LittleU32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}
inline std::uint16_t LittleU16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

inline ReadWav ReadWavFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives no bytes and fails the size test below.
  const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ReadWav wav;
  if (b.size() < 44 || std::memcmp(&b[0], "RIFF", 4) != 0 || std::memcmp(&b[8], "WAVEfmt ", 8) != 0 ||
      std::memcmp(&b[36], "data", 4) != 0)
    return wav;
  // With one sample the file is 46 bytes, so these sizes must be 38 and 2.
  if (LittleU32(b, 4) != b.size() - 8 || LittleU32(b, 40) != b.size() - 44 || LittleU32(b, 16) != 16) return wav;
  if (LittleU16(b, 20) != 1 || LittleU16(b, 22) != 1 || LittleU16(b, 34) != 16 || LittleU16(b, 32) != 2) return wav;
  wav.rate = static_cast<int>(LittleU32(b, 24));
  if (LittleU32(b, 28) != std::uint32_t(wav.rate) * 2) return wav;
  // Scaled to -1.0 up to just under 1.0: 16384 becomes 0.5.
  for (std::size_t at = 44; at + 1 < b.size(); at += 2)
    wav.samples.push_back(static_cast<std::int16_t>(LittleU16(b, at)) / 32768.0f);
  wav.valid = true;
  return wav;
}

}  // namespace zodaruv
