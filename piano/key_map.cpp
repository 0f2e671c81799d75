/*
 * Holds the piano's fixed tables, one entry per key and one per label row, and finds a key by
 * scanning the first of them.
 */
#include "piano/key_map.h"

namespace zodaruv {

// Boxes are fixed positions near their labels, not computed from them.
// clang-format off
const std::array<KeyEntry, 33> KeyMap = {{
    {'a', 19, 48, 278},   {'s', 83, 90, 278},   {'d', 147, 145, 278}, {'f', 211, 190, 278},
    {'g', 275, 235, 278}, {'h', 339, 288, 278}, {'j', 403, 335, 278}, {'k', 467, 380, 278},
    {'l', 531, 429, 278}, {';', 595, 470, 278}, {'\'', 650, 515, 278},
    {'z', 25, 80, 358},   {'x', 35, 126, 358},  {'c', 45, 172, 358},  {'v', 55, 220, 358},
    {'b', 65, 268, 358},  {'n', 75, 317, 358},  {'m', 85, 366, 358},  {',', 95, 415, 358},
    {'.', 105, 464, 358}, {'/', 115, 510, 358},
    {'q', 150, 30, 197},  {'w', 160, 75, 197},  {'e', 170, 120, 197}, {'r', 180, 169, 197},
    {'t', 190, 219, 197}, {'y', 200, 265, 197}, {'u', 210, 313, 197}, {'i', 220, 360, 197},
    {'o', 230, 408, 197}, {'p', 240, 457, 197}, {'[', 250, 506, 197}, {']', 260, 556, 197},
}};
// clang-format on

const std::array<KeyLabelRow, 3> KeyLabelRows = {{
    {30, 200, "Q  W  E  R  T  Y  U  I  O  P  [  ]"},
    {50, 280, "A  S  D  F  G  H  J  K  L  ;  '"},
    {80, 360, "Z  X  C  V  B  N  M  ,  .  /"},
}};

// The match is exact, so 'a' is found and 'A' is not, the letters being stored in lower case. Each
// character occurs once, so the order of entries does not affect the result. The pointer leads
// into the constant table, and the caller must not free it.
const KeyEntry* FindKey(std::uint8_t code) {
  for (const KeyEntry& entry : KeyMap)
    if (entry.Char == code) return &entry;
  return nullptr;
}

}  // namespace zodaruv
