// SDL's key names as places on the PC's keyboard and the modifiers it
// reports, with keys the X server of the end-to-end test cannot easily
// make: AltGr layouts, the keypad with and without Num Lock, control
// characters. The rules themselves are the keys library's.
#include <gtest/gtest.h>

#include "platform/backends/sdl_window/window_keys.h"

namespace zodaruv {
namespace {

using Kind = WindowKeyDown::Kind;

// The scancode is the key's place and sym is what the layout calls it. They differ on purpose in
// the AZERTY rows, where the place of Q carries the letter a.
SDL_Keysym Press(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Keysym k{};
  k.scancode = scancode;
  k.sym = sym;
  k.mod = mod;
  return k;
}

// kText means that the key is left to the text SDL sends for it, so those rows expect no code.
TEST(WindowKeysTest, KeysGiveTheCodesThePcGave) {
  struct Case {
    const char* what;
    SDL_Keysym key;
    Kind kind;
    Key code;
  };
  // Alt goes by place and Ctrl by letter: on AZERTY the same key gives scan code 16 with Alt, as Q
  // does, but character 1 with Ctrl, as the first letter. Ctrl+z is 26 in the same count, even
  // with Caps Lock on, and Ctrl+[ follows with 27. Right Alt counts as AltGr, with or without a
  // Ctrl reported beside it, and must not be taken for Alt, or the layout's own characters could
  // not be typed.
  const Case cases[] = {
      {"letter: its text decides", Press(SDL_SCANCODE_Q, SDLK_q), Kind::kText, {}},
      {"AltGr+Q: the layout's character", Press(SDL_SCANCODE_Q, SDLK_q, KMOD_RALT), Kind::kText, {}},
      {"AltGr reported as Ctrl+Alt", Press(SDL_SCANCODE_Q, SDLK_q, KMOD_LCTRL | KMOD_RALT), Kind::kText, {}},
      {"left Alt+Q", Press(SDL_SCANCODE_Q, SDLK_q, KMOD_LALT), Kind::kKey, ScanKey(16)},
      {"Alt+A on AZERTY: by place", Press(SDL_SCANCODE_Q, SDLK_a, KMOD_LALT), Kind::kKey, ScanKey(16)},
      {"Ctrl+A on AZERTY: by letter", Press(SDL_SCANCODE_Q, SDLK_a, KMOD_LCTRL), Kind::kKey, CharKey(1)},
      {"Ctrl+Caps Lock+z", Press(SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL | KMOD_CAPS), Kind::kKey, CharKey(26)},
      {"Ctrl+[", Press(SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, KMOD_RCTRL), Kind::kKey, CharKey(27)},
      {"keypad 7, Num Lock off", Press(SDL_SCANCODE_KP_7, SDLK_KP_7), Kind::kKey, ScanKey(71)},
      {"keypad 7, Num Lock on", Press(SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM), Kind::kText, {}},
      {"keypad . , Num Lock off", Press(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD), Kind::kKey, ScanKey(83)},
      {"keypad Enter", Press(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NUM), Kind::kKey, CharKey(13)},
      {"Ctrl+Enter", Press(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL), Kind::kKey, CharKey(10)},
      {"Alt+Esc", Press(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_LALT), Kind::kKey, ScanKey(1)},
      {"Alt+Backspace", Press(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_LALT), Kind::kKey, ScanKey(14)},
      {"F1", Press(SDL_SCANCODE_F1, SDLK_F1), Kind::kKey, ScanKey(59)},
      {"Shift+F12", Press(SDL_SCANCODE_F12, SDLK_F12, KMOD_RSHIFT), Kind::kKey, ScanKey(136)},
      {"Ctrl+PgDn", Press(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_LCTRL), Kind::kKey, ScanKey(118)},
      {"Alt+End", Press(SDL_SCANCODE_END, SDLK_END, KMOD_LALT), Kind::kKey, ScanKey(159)},
      {"Alt+/", Press(SDL_SCANCODE_SLASH, SDLK_SLASH, KMOD_LALT), Kind::kKey, ScanKey(53)},
      {"Alt+=", Press(SDL_SCANCODE_EQUALS, SDLK_EQUALS, KMOD_LALT), Kind::kKey, ScanKey(131)},
      {"Ctrl+Pause: the break", Press(SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_RCTRL), Kind::kBreak, {}},
      {"Pause alone: nothing", Press(SDL_SCANCODE_PAUSE, SDLK_PAUSE), Kind::kNothing, {}},
      {"Shift alone: left to text, which brings none",
       Press(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT),
       Kind::kText,
       {}},
  };
  for (const Case& c : cases) {
    const WindowKeyDown got = TranslateKeyDown(c.key);
    EXPECT_EQ(got.kind, c.kind) << c.what;
    // The code is compared for kKey alone; for the other kinds the test asks nothing of it.
    if (c.kind == Kind::kKey) {
      // The casts make the message show numbers even where the fields are of a character type.
      EXPECT_EQ(got.key, c.code) << c.what << ": " << int(got.key.ch) << "," << int(got.key.scan);
    }
  }
}

// The text is UTF-8 and gives one key for each printable ASCII character, in order. The two bytes
// \xC3\xA4 are one character outside ASCII: they give no key at all, not two wrong ones, and the x
// after them still arrives.
TEST(WindowKeysTest, TextGivesItsPrintableAsciiCharacters) {
  EXPECT_EQ(TranslateText("aZ;"), (std::vector<Key>{CharKey('a'), CharKey('Z'), CharKey(';')}));
  EXPECT_EQ(TranslateText("\xC3\xA4x"), (std::vector<Key>{CharKey('x')}));  // ä has no place in the key map
}

}  // namespace
}  // namespace zodaruv
