#include "platform/backends/sdl_window/window_keys.h"

#include <array>
#include <optional>

#include "platform/keys/pc_keys.h"

namespace zodaruv {
namespace {

using Kind = WindowKeyDown::Kind;

WindowKeyDown Code(std::uint8_t ch) { return {Kind::kKey, CharKey(ch)}; }
WindowKeyDown Scan(std::uint8_t scan) { return {Kind::kKey, ScanKey(scan)}; }

struct NavKey {
  SDL_Scancode key, keypad;
  PcKey pc;
};
constexpr std::array<NavKey, 10> kNavKeys = {{
    {SDL_SCANCODE_HOME, SDL_SCANCODE_KP_7, PcKey::kHome},
    {SDL_SCANCODE_UP, SDL_SCANCODE_KP_8, PcKey::kUp},
    {SDL_SCANCODE_PAGEUP, SDL_SCANCODE_KP_9, PcKey::kPgUp},
    {SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4, PcKey::kLeft},
    {SDL_SCANCODE_RIGHT, SDL_SCANCODE_KP_6, PcKey::kRight},
    {SDL_SCANCODE_END, SDL_SCANCODE_KP_1, PcKey::kEnd},
    {SDL_SCANCODE_DOWN, SDL_SCANCODE_KP_2, PcKey::kDown},
    {SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_KP_3, PcKey::kPgDn},
    {SDL_SCANCODE_INSERT, SDL_SCANCODE_KP_0, PcKey::kIns},
    {SDL_SCANCODE_DELETE, SDL_SCANCODE_KP_PERIOD, PcKey::kDel},
}};

// The character the key at this place types on a US keyboard: Alt+key is
// named by the key's place, whatever the user's layout.
std::optional<std::uint8_t> UsCharacterAt(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return static_cast<std::uint8_t>('a' + (sc - SDL_SCANCODE_A));
  // SDL numbers 1 ... 9, 0 in a row.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) return static_cast<std::uint8_t>("1234567890"[sc - SDL_SCANCODE_1]);
  switch (sc) {
    case SDL_SCANCODE_MINUS: return '-';
    case SDL_SCANCODE_EQUALS: return '=';
    case SDL_SCANCODE_LEFTBRACKET: return '[';
    case SDL_SCANCODE_RIGHTBRACKET: return ']';
    case SDL_SCANCODE_SEMICOLON: return ';';
    case SDL_SCANCODE_APOSTROPHE: return '\'';
    case SDL_SCANCODE_GRAVE: return '`';
    case SDL_SCANCODE_BACKSLASH: return '\\';
    case SDL_SCANCODE_COMMA: return ',';
    case SDL_SCANCODE_PERIOD: return '.';
    case SDL_SCANCODE_SLASH: return '/';
    default: return std::nullopt;
  }
}

// Ctrl with a key that has a control character: letters by the layout's
// letter, the rest by place.
std::optional<std::uint8_t> CtrlCharacter(const SDL_Keysym& k) {
  if (k.sym >= SDLK_a && k.sym <= SDLK_z) return CtrlLetterChar(static_cast<char>(k.sym));
  switch (k.scancode) {
    case SDL_SCANCODE_LEFTBRACKET: return kCtrlLeftBracketChar;
    case SDL_SCANCODE_BACKSLASH: return kCtrlBackslashChar;
    case SDL_SCANCODE_RIGHTBRACKET: return kCtrlRightBracketChar;
    case SDL_SCANCODE_6: return kCtrlCaretChar;
    case SDL_SCANCODE_MINUS: return kCtrlMinusChar;
    default: return std::nullopt;
  }
}

}  // namespace

WindowKeyDown TranslateKeyDown(const SDL_Keysym& k) {
  const SDL_Scancode sc = k.scancode;
  // The right Alt is AltGr on many layouts: with it held, the layout's
  // character is what the user asked for.
  const bool alt_gr = k.mod & (KMOD_RALT | KMOD_MODE);
  const bool alt = (k.mod & KMOD_LALT) && !alt_gr;
  const bool ctrl = (k.mod & KMOD_CTRL) && !alt_gr;
  const bool shift = k.mod & KMOD_SHIFT;

  if (sc == SDL_SCANCODE_PAUSE || k.sym == SDLK_PAUSE) return ctrl ? WindowKeyDown{Kind::kBreak, {}} : WindowKeyDown{};

  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
    return Scan(PcScanCode(FunctionKey(1 + (sc - SDL_SCANCODE_F1)), shift, ctrl, alt));

  // The keypad's digits are cursor keys while Num Lock is off.
  const bool num_lock = k.mod & KMOD_NUM;
  for (const NavKey& nav : kNavKeys)
    if (sc == nav.key || (sc == nav.keypad && !num_lock)) return Scan(PcScanCode(nav.pc, shift, ctrl, alt));

  switch (sc) {
    case SDL_SCANCODE_ESCAPE: return alt ? Scan(kAltEscScan) : Code(kEscChar);
    case SDL_SCANCODE_BACKSPACE:
      return alt ? Scan(kAltBackspaceScan) : ctrl ? Code(kCtrlBackspaceChar) : Code(kBackspaceChar);
    case SDL_SCANCODE_RETURN: return alt ? Scan(kAltEnterScan) : ctrl ? Code(kCtrlEnterChar) : Code(kEnterChar);
    case SDL_SCANCODE_KP_ENTER: return alt ? Scan(kAltKeypadEnterScan) : ctrl ? Code(kCtrlEnterChar) : Code(kEnterChar);
    case SDL_SCANCODE_TAB:
      return alt ? Scan(kAltTabScan) : ctrl ? Scan(kCtrlTabScan) : shift ? Scan(kShiftTabScan) : Code(kTabChar);
    default: break;
  }

  if (alt) {
    if (const auto ch = UsCharacterAt(sc))
      if (const auto scan = AltScanCode(*ch)) return Scan(*scan);
    return {};
  }
  if (ctrl) {
    if (const auto ch = CtrlCharacter(k)) return Code(*ch);
    return {};
  }
  return {Kind::kText, {}};
}

std::vector<Key> TranslateText(std::string_view utf8) {
  std::vector<Key> keys;
  for (unsigned char byte : utf8)
    if (byte >= 0x20 && byte < 0x7F) keys.push_back(CharKey(byte));
  return keys;
}

}  // namespace zodaruv
