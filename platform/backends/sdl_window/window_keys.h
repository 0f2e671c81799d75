// Keys of the window as the PC's BIOS reported them: a character, or 0 and
// a scan code. Characters come from the window's text input, so the user's
// layout, Shift and Caps Lock decide them; a key press decides the rest.
#pragma once

#include <SDL.h>

#include <string_view>
#include <vector>

#include "platform/key_buffer.h"

namespace zodaruv {

struct WindowKeyDown {
  enum class Kind {
    kText,     // the character arrives as text input
    kKey,      // key holds the code
    kBreak,    // Ctrl+Break
    kNothing,  // the PC gave nothing for it
  };
  Kind kind = Kind::kNothing;
  Key key;
};

WindowKeyDown TranslateKeyDown(const SDL_Keysym& keysym);

// The characters of a text input event that the PC's character set and the
// key map can hold: printable ASCII.
std::vector<Key> TranslateText(std::string_view utf8);

}  // namespace zodaruv
