// The PC BIOS's key codes (enhanced keyboard), in one place for every
// backend's keyboard: the control characters keys type, and the scan codes
// of keys without a character.
#pragma once

#include <cstdint>
#include <optional>

namespace zodaruv {

// Characters of keys that type a control character.
inline constexpr std::uint8_t kBackspaceChar = 8;
inline constexpr std::uint8_t kTabChar = 9;
inline constexpr std::uint8_t kCtrlEnterChar = 10;
inline constexpr std::uint8_t kEnterChar = 13;
inline constexpr std::uint8_t kEscChar = 27;
inline constexpr std::uint8_t kCtrlBackspaceChar = 127;
// Ctrl with a letter types 1 ... 26; these are the other control characters.
inline constexpr std::uint8_t kCtrlLeftBracketChar = 27;
inline constexpr std::uint8_t kCtrlBackslashChar = 28;
inline constexpr std::uint8_t kCtrlRightBracketChar = 29;
inline constexpr std::uint8_t kCtrlCaretChar = 30;
inline constexpr std::uint8_t kCtrlMinusChar = 31;
inline std::uint8_t CtrlLetterChar(char lower_letter) { return static_cast<std::uint8_t>(1 + (lower_letter - 'a')); }

// Scan codes of keys named by their place rather than a table below.
inline constexpr std::uint8_t kAltEscScan = 1;
inline constexpr std::uint8_t kAltBackspaceScan = 14;
inline constexpr std::uint8_t kShiftTabScan = 15;
inline constexpr std::uint8_t kAltEnterScan = 28;
inline constexpr std::uint8_t kCtrlTabScan = 148;
inline constexpr std::uint8_t kAltTabScan = 165;
inline constexpr std::uint8_t kAltKeypadEnterScan = 166;

// clang-format off
enum class PcKey { kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
                   kHome, kUp, kPgUp, kLeft, kRight, kEnd, kDown, kPgDn, kIns, kDel };
// clang-format on

inline PcKey FunctionKey(int n) { return static_cast<PcKey>(static_cast<int>(PcKey::kF1) + n - 1); }

// The key's scan code as the BIOS decides it: Alt over Ctrl over Shift. The
// grey keys have no Shift code of their own.
std::uint8_t PcScanCode(PcKey key, bool shift, bool ctrl, bool alt);

// With Alt held, the scan code of the key that types ch on a US keyboard
// (either shift state), Backspace (8 or 127), Enter (13) and Tab (9)
// included; none for a character no key types.
std::optional<std::uint8_t> AltScanCode(std::uint8_t ch);

}  // namespace zodaruv
