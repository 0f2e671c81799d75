// The PC keyboard's rules for a backend that sees key presses rather than
// characters: from where the key is, what the user's layout makes of it and
// the modifiers held, the code the BIOS gave. A backend names the place from
// its own key names and keeps its own way of taking the layout's text.
#pragma once

#include <cstdint>

#include "platform/key_buffer.h"
#include "platform/keys/pc_keys.h"

namespace zodaruv {

struct KeyPlace {
  enum class Kind : std::uint8_t { kTyping, kPcKey, kEsc, kBackspace, kEnter, kKeypadEnter, kTab, kPause };
  Kind kind = Kind::kTyping;
  // kTyping: the character this place types on a US keyboard, unshifted
  // (Alt, and Ctrl with a key that is no letter, go by place); 0 where the
  // US keyboard has no such key or it types no character (the keypad's).
  std::uint8_t us_char = 0;
  PcKey pc_key = PcKey::kF1;  // kPcKey: an F-key or a grey key

  static constexpr KeyPlace Typing(std::uint8_t us_char) { return {Kind::kTyping, us_char}; }
  static constexpr KeyPlace Of(PcKey key) { return {Kind::kPcKey, 0, key}; }
  static constexpr KeyPlace Of(Kind kind) { return {kind}; }
};

struct KeyModifiers {
  bool shift = false, ctrl = false, alt = false;
  // AltGr: with it held the layout's character is what the user asked for,
  // whatever Ctrl or Alt the system reports beside it.
  bool alt_graph = false;
};

struct PcKeyDown {
  enum class Kind {
    kTyped,    // the layout's character is the code, as the backend takes it
    kKey,      // key holds the code
    kBreak,    // Ctrl+Break
    kNothing,  // the PC gave nothing for it
  };
  Kind kind = Kind::kNothing;
  Key key;
};

// layout_char: the character the user's layout gives the key, 0 for none;
// Ctrl with a letter follows it.
PcKeyDown PcKeyFor(KeyPlace place, std::uint8_t layout_char, KeyModifiers mods);

}  // namespace zodaruv
