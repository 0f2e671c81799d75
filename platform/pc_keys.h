// The PC BIOS's codes for keys without a character (enhanced keyboard), in
// one place for the terminal's decoder and the window's keyboard.
#pragma once

#include <cstdint>
#include <optional>

namespace zodaruv {

enum class PcKey { kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
                   kHome, kUp, kPgUp, kLeft, kRight, kEnd, kDown, kPgDn, kIns, kDel };

inline PcKey FunctionKey(int n) { return static_cast<PcKey>(static_cast<int>(PcKey::kF1) + n - 1); }

// The key's scan code as the BIOS decides it: Alt over Ctrl over Shift. The
// grey keys have no Shift code of their own.
std::uint8_t PcScanCode(PcKey key, bool shift, bool ctrl, bool alt);

// With Alt held, the scan code of the key that types ch on a US keyboard
// (either shift state), Backspace (8 or 127), Enter (13) and Tab (9)
// included; none for a character no key types.
std::optional<std::uint8_t> AltScanCode(std::uint8_t ch);

}  // namespace zodaruv
