// Keys of the page as the PC's BIOS reported them. A DOM key event names
// the key's place (code) and what the user's layout made of it (key): the
// layout decides characters and the keypad's Num Lock, the place decides
// Alt's scan codes, as in the window.
#pragma once

#include <string_view>

#include "platform/key_buffer.h"

namespace zodaruv {

struct DomKeyEvent {
  std::string_view code;  // KeyboardEvent.code, e.g. "KeyQ", "Numpad7"
  std::string_view key;   // KeyboardEvent.key, e.g. "q", "Home", "Dead"
  bool shift = false, ctrl = false, alt = false;
  bool alt_graph = false;  // getModifierState("AltGraph")
};

struct DomKeyDown {
  enum class Kind {
    kKey,      // key holds the code
    kBreak,    // Ctrl+Break
    kNothing,  // the PC gave nothing for it; the browser may have it
  };
  Kind kind = Kind::kNothing;
  Key key;
};

DomKeyDown TranslateDomKey(const DomKeyEvent& event);

// A translated key as one number for the page, which holds it until the
// program next runs: 0 for nothing, so the page can test it as a boolean.
int PageKeyNumber(const DomKeyDown& down);
DomKeyDown FromPageKeyNumber(int number);

}  // namespace zodaruv
