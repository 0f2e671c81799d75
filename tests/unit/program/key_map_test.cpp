/*
 * Checks the table that ties a key's code to a tone and to a box on the screen. FindKey is tried
 * with codes the table holds and with near misses, and the table is then walked for duplicates.
 */
#include <gtest/gtest.h>

#include <set>

#include "piano/key_map.h"

namespace zodaruv {
namespace {

TEST(FindKey, ExactCodesOnly) {
  struct Case {
    std::uint8_t code;
    bool found;
    std::uint16_t frequency;
    std::int16_t x, y;
  };
  // The lookup sees only a byte, so a scan code that equals a character finds that character's
  // entry. Case is not folded: 'A' has no entry.
  const Case cases[] = {
      {'a', true, 19, 48, 278},   {'\'', true, 650, 515, 278}, {']', true, 260, 556, 197},
      {';', true, 595, 470, 278},  // also F1's scan code
      {44, true, 95, 415, 358},    // ",": Alt+Z's scan code
      {104, true, 339, 288, 278},  // "h": Alt+F1's scan code
      {'A', false, 0, 0, 0},      {0, false, 0, 0, 0},         {13, false, 0, 0, 0},
      {27, false, 0, 0, 0},       {' ', false, 0, 0, 0},       {'1', false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const KeyEntry* entry = FindKey(c.code);
    ASSERT_EQ(entry != nullptr, c.found) << int(c.code);
    if (!entry) continue;
    EXPECT_EQ(entry->Char, c.code);
    EXPECT_EQ(entry->Frequency, c.frequency) << int(c.code);
    EXPECT_EQ(entry->BoxX, c.x) << int(c.code);
    EXPECT_EQ(entry->BoxY, c.y) << int(c.code);
  }
}

TEST(KeyMap, EveryCharacterOnceAndEveryToneAudible) {
  std::set<std::uint8_t> chars;
  for (const KeyEntry& entry : KeyMap) {
    // insert reports false in second when the code is already in the set.
    EXPECT_TRUE(chars.insert(entry.Char).second) << entry.Char;
    EXPECT_GE(entry.Frequency, 19);
  }
  // 12, 11 and 10 keys in the three rows.
  EXPECT_EQ(chars.size(), 33u);
}

}  // namespace
}  // namespace zodaruv
