/*
 * Looks up scan codes in constant tables, in two ways: PcScanCode by key and modifiers, for keys
 * that type no character, and AltScanCode by the character a key types.
 */
#include "platform/keys/pc_keys.h"

#include <string_view>

namespace zodaruv {
namespace {

struct ScanCodes {
  std::uint8_t plain, shift, ctrl, alt;
};

// Indexed by PcKey.
// clang-format off
constexpr ScanCodes kScanCodes[] = {
    {59, 84, 94, 104},  {60, 85, 95, 105},   {61, 86, 96, 106},   {62, 87, 97, 107},
    {63, 88, 98, 108},  {64, 89, 99, 109},   {65, 90, 100, 110},  {66, 91, 101, 111},
    {67, 92, 102, 112}, {68, 93, 103, 113},  {133, 135, 137, 139}, {134, 136, 138, 140},
    {71, 71, 119, 151}, {72, 72, 141, 152},  {73, 73, 132, 153},  {75, 75, 115, 155},
    {77, 77, 116, 157}, {79, 79, 117, 159},  {80, 80, 145, 160},  {81, 81, 118, 161},
    {82, 82, 146, 162}, {83, 83, 147, 163},
};
// clang-format on

}  // namespace

std::uint8_t PcScanCode(PcKey key, bool shift, bool ctrl, bool alt) {
  // The key's enum value is the row number, so the table must keep the order of PcKey: kF11 is 10
  // and finds the row starting with 133.
  const ScanCodes& codes = kScanCodes[static_cast<int>(key)];
  if (alt) return codes.alt;
  if (ctrl) return codes.ctrl;
  if (shift) return codes.shift;
  return codes.plain;
}

std::optional<std::uint8_t> AltScanCode(std::uint8_t ch) {
  static constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  // Pairs with kRows by index; 's' is at 1 in the second row, giving 30 + 1 = 31.
  static constexpr std::uint8_t kRowStart[] = {16, 30, 44};
  static constexpr std::string_view kDigits = "1234567890-=";
  // Must line up with kDigits position by position: '2' and '@' are both at 1, so either gives
  // 121.
  static constexpr std::string_view kShiftedDigits = "!@#$%^&*()_+";
  struct Punct {
    char plain, shifted;
    std::uint8_t scan;
  };
  static constexpr Punct kPunct[] = {{'[', '{', 26},  {']', '}', 27}, {';', ':', 39}, {'\'', '"', 40}, {'`', '~', 41},
                                     {'\\', '|', 43}, {',', '<', 51}, {'.', '>', 52}, {'/', '?', 53}};
  // The rows hold lower case only, so capitals are folded before the search.
  if (ch >= 'A' && ch <= 'Z') ch = static_cast<std::uint8_t>(ch - 'A' + 'a');
  for (int row = 0; row < 3; ++row)
    if (auto at = kRows[row].find(static_cast<char>(ch)); at != std::string_view::npos)
      return static_cast<std::uint8_t>(kRowStart[row] + at);
  for (auto digits : {kDigits, kShiftedDigits})
    if (auto at = digits.find(static_cast<char>(ch)); at != std::string_view::npos)
      return static_cast<std::uint8_t>(120 + at);
  for (const Punct& p : kPunct)
    if (ch == static_cast<std::uint8_t>(p.plain) || ch == static_cast<std::uint8_t>(p.shifted)) return p.scan;
  // Reached only by characters in none of the tables. Esc is not among these cases, so 27 gives
  // none.
  switch (ch) {
    case kBackspaceChar:
    case kCtrlBackspaceChar: return kAltBackspaceScan;
    case kEnterChar: return kAltEnterScan;
    case kTabChar: return kAltTabScan;
    default: return std::nullopt;
  }
}

}  // namespace zodaruv
