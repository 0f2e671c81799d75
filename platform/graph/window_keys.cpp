/*
 * Turns an SDL key press into a PC key code, a break, nothing, or the answer that the press is
 * text. TranslateKeyDown tries the groups of keys in a fixed order, keys with codes of their own
 * first, then Alt and Ctrl combinations, and whatever is left is kText without a key.
 * TranslateText makes keys from the text itself. Nothing is remembered between calls.
 */
#include "platform/graph/window_keys.h"

#include <array>
#include <optional>

namespace zodaruv {
namespace {

using Kind = WindowKeyDown::Kind;

WindowKeyDown Code(std::uint8_t ch) { return {Kind::kKey, CharKey(ch)}; }
WindowKeyDown Scan(std::uint8_t scan) { return {Kind::kKey, ScanKey(scan)}; }

// One cursor or editing key with its keypad twin; both give the same three codes, chosen by
// modifier.
struct NavCodes {
  SDL_Scancode key, keypad;
  std::uint8_t plain, ctrl, alt;
};
constexpr std::array<NavCodes, 10> kNavKeys = {{
    {SDL_SCANCODE_HOME, SDL_SCANCODE_KP_7, 71, 119, 151},
    {SDL_SCANCODE_UP, SDL_SCANCODE_KP_8, 72, 141, 152},
    {SDL_SCANCODE_PAGEUP, SDL_SCANCODE_KP_9, 73, 132, 153},
    {SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4, 75, 115, 155},
    {SDL_SCANCODE_RIGHT, SDL_SCANCODE_KP_6, 77, 116, 157},
    {SDL_SCANCODE_END, SDL_SCANCODE_KP_1, 79, 117, 159},
    {SDL_SCANCODE_DOWN, SDL_SCANCODE_KP_2, 80, 145, 160},
    {SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_KP_3, 81, 118, 161},
    {SDL_SCANCODE_INSERT, SDL_SCANCODE_KP_0, 82, 146, 162},
    {SDL_SCANCODE_DELETE, SDL_SCANCODE_KP_PERIOD, 83, 147, 163},
}};

// The PC scan code of the key at this place of the keyboard, for Alt+key.
std::optional<std::uint8_t> AltScanCode(SDL_Scancode sc) {
  // Codes run on along each row of letters, so a code is the row's first plus the index: S is at 1
  // in the home row, 30 + 1 = 31.
  static constexpr char kTopRow[] = "qwertyuiop", kHomeRow[] = "asdfghjkl", kBottomRow[] = "zxcvbnm";
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
    const char letter = static_cast<char>('a' + (sc - SDL_SCANCODE_A));
    for (int i = 0; kTopRow[i]; ++i)
      if (kTopRow[i] == letter) return static_cast<std::uint8_t>(16 + i);
    for (int i = 0; kHomeRow[i]; ++i)
      if (kHomeRow[i] == letter) return static_cast<std::uint8_t>(30 + i);
    for (int i = 0; kBottomRow[i]; ++i)
      if (kBottomRow[i] == letter) return static_cast<std::uint8_t>(44 + i);
  }
  // SDL numbers 1 ... 9, 0 in a row.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) return static_cast<std::uint8_t>(120 + (sc - SDL_SCANCODE_1));
  // Minus and equals carry on from the digits, where 0 gives 120 + 9 = 129; the others have no run
  // to compute from.
  switch (sc) {
    case SDL_SCANCODE_MINUS: return 130;
    case SDL_SCANCODE_EQUALS: return 131;
    case SDL_SCANCODE_LEFTBRACKET: return 26;
    case SDL_SCANCODE_RIGHTBRACKET: return 27;
    case SDL_SCANCODE_SEMICOLON: return 39;
    case SDL_SCANCODE_APOSTROPHE: return 40;
    case SDL_SCANCODE_GRAVE: return 41;
    case SDL_SCANCODE_BACKSLASH: return 43;
    case SDL_SCANCODE_COMMA: return 51;
    case SDL_SCANCODE_PERIOD: return 52;
    case SDL_SCANCODE_SLASH: return 53;
    default: return std::nullopt;
  }
}

// Ctrl with a key that has a control character: letters by the layout's
// letter, the rest by place.
std::optional<std::uint8_t> CtrlCharacter(const SDL_Keysym& k) {
  // The keysym follows the layout, so Ctrl+C is 1 + 2 = 3 wherever the layout puts C.
  if (k.sym >= SDLK_a && k.sym <= SDLK_z) return static_cast<std::uint8_t>(1 + (k.sym - SDLK_a));
  switch (k.scancode) {
    case SDL_SCANCODE_LEFTBRACKET: return 27;
    case SDL_SCANCODE_BACKSLASH: return 28;
    case SDL_SCANCODE_RIGHTBRACKET: return 29;
    case SDL_SCANCODE_6: return 30;
    case SDL_SCANCODE_MINUS: return 31;
    default: return std::nullopt;
  }
}

}  // namespace

WindowKeyDown TranslateKeyDown(const SDL_Keysym& k) {
  const SDL_Scancode sc = k.scancode;
  // The right Alt is AltGr on many layouts: with it held, the layout's
  // character is what the user asked for.
  const bool alt_gr = k.mod & (KMOD_RALT | KMOD_MODE);
  // Only the left Alt counts as Alt. AltGr cancels Ctrl too, since some systems report a Ctrl
  // press along with it.
  const bool alt = (k.mod & KMOD_LALT) && !alt_gr;
  const bool ctrl = (k.mod & KMOD_CTRL) && !alt_gr;
  const bool shift = k.mod & KMOD_SHIFT;

  if (sc == SDL_SCANCODE_PAUSE || k.sym == SDLK_PAUSE) return ctrl ? WindowKeyDown{Kind::kBreak, {}} : WindowKeyDown{};

  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) {
    const int i = sc - SDL_SCANCODE_F1;
    // Alt wins over Ctrl and Ctrl over Shift; each has its own run of ten codes, so Ctrl+F3 is 94
    // + 2 = 96.
    return Scan(static_cast<std::uint8_t>((alt ? 104 : ctrl ? 94 : shift ? 84 : 59) + i));
  }
  if (sc == SDL_SCANCODE_F11 || sc == SDL_SCANCODE_F12) {
    const int i = sc - SDL_SCANCODE_F11;
    // F11 and F12 do not continue the runs above and have pairs of their own: Shift+F12 is 135 + 1
    // = 136.
    return Scan(static_cast<std::uint8_t>((alt ? 139 : ctrl ? 137 : shift ? 135 : 133) + i));
  }

  // The keypad's digits are cursor keys while Num Lock is off.
  const bool num_lock = k.mod & KMOD_NUM;
  // Shift changes nothing here. With Num Lock on, a keypad digit matches no row and goes on to the
  // steps below, ending as text when no modifier is held.
  for (const NavCodes& nav : kNavKeys)
    if (sc == nav.key || (sc == nav.keypad && !num_lock)) return Scan(alt ? nav.alt : ctrl ? nav.ctrl : nav.plain);

  // These must come before the general Alt and Ctrl steps, which know none of these keys and would
  // drop Alt+Enter or Ctrl+Backspace.
  switch (sc) {
    case SDL_SCANCODE_ESCAPE: return alt ? Scan(1) : Code(27);
    case SDL_SCANCODE_BACKSPACE: return alt ? Scan(14) : ctrl ? Code(127) : Code(8);
    case SDL_SCANCODE_RETURN: return alt ? Scan(28) : ctrl ? Code(10) : Code(13);
    case SDL_SCANCODE_KP_ENTER: return alt ? Scan(166) : ctrl ? Code(10) : Code(13);
    case SDL_SCANCODE_TAB: return alt ? Scan(165) : ctrl ? Scan(148) : shift ? Scan(15) : Code(9);
    default: break;
  }

  // Tested before Ctrl, so Ctrl+Alt+A gives the Alt code 30. A combination without a code is
  // dropped, not passed on as text.
  if (alt) {
    if (const auto scan = AltScanCode(sc)) return Scan(*scan);
    return {};
  }
  if (ctrl) {
    if (const auto ch = CtrlCharacter(k)) return Code(*ch);
    return {};
  }
  return {Kind::kText, {}};
}

// Keeps printable ASCII only. Each byte of a longer UTF-8 character is 0x80 or above, so such a
// character vanishes whole instead of leaving stray keys.
std::vector<Key> TranslateText(std::string_view utf8) {
  std::vector<Key> keys;
  for (unsigned char byte : utf8)
    if (byte >= 0x20 && byte < 0x7F) keys.push_back(CharKey(byte));
  return keys;
}

}  // namespace zodaruv
