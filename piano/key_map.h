// The piano keyboard: which character plays which tone, where its box lies,
// and the label rows drawn on the screen.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zodaruv {

struct KeyEntry {
  std::uint8_t Char;
  std::uint16_t Frequency;  // Hz
  std::int16_t BoxX, BoxY;  // top-left of the key's 21x21 box
};

extern const std::array<KeyEntry, 33> KeyMap;

struct KeyLabelRow {
  int x, y;
  std::string_view text;
};

extern const std::array<KeyLabelRow, 3> KeyLabelRows;

// The entry for exactly this code, or nullptr.
const KeyEntry* FindKey(std::uint8_t code);

}  // namespace zodaruv
