/*
 * Turns an SDL key press, or the text that follows it, into keys for the program. A press is first
 * reduced to a place on the keyboard, which PcKeyFor weighs together with the layout's character
 * and the modifiers. Its answer is a finished key, a break, nothing, or a typed character; in the
 * last case no key is returned, and TranslateText makes it from the text input instead. No state
 * is kept between calls, so the caller has to pass on both kinds of event.
 */
#include "platform/backends/sdl_window/window_keys.h"

#include <array>

#include "platform/keys/key_rules.h"

namespace zodaruv {
namespace {

using Place = KeyPlace::Kind;

// One row of the tables below, which PlaceOf scans from the front: a scancode listed twice would
// give its first place.
struct PlaceOfScancode {
  SDL_Scancode scancode;
  KeyPlace place;
};
// clang-format off
constexpr std::array<PlaceOfScancode, 27> kPlaces = {{
    {SDL_SCANCODE_HOME, KeyPlace::Of(PcKey::kHome)},   {SDL_SCANCODE_UP, KeyPlace::Of(PcKey::kUp)},
    {SDL_SCANCODE_PAGEUP, KeyPlace::Of(PcKey::kPgUp)}, {SDL_SCANCODE_LEFT, KeyPlace::Of(PcKey::kLeft)},
    {SDL_SCANCODE_RIGHT, KeyPlace::Of(PcKey::kRight)}, {SDL_SCANCODE_END, KeyPlace::Of(PcKey::kEnd)},
    {SDL_SCANCODE_DOWN, KeyPlace::Of(PcKey::kDown)},   {SDL_SCANCODE_PAGEDOWN, KeyPlace::Of(PcKey::kPgDn)},
    {SDL_SCANCODE_INSERT, KeyPlace::Of(PcKey::kIns)},  {SDL_SCANCODE_DELETE, KeyPlace::Of(PcKey::kDel)},
    {SDL_SCANCODE_ESCAPE, KeyPlace::Of(Place::kEsc)},  {SDL_SCANCODE_BACKSPACE, KeyPlace::Of(Place::kBackspace)},
    {SDL_SCANCODE_RETURN, KeyPlace::Of(Place::kEnter)}, {SDL_SCANCODE_KP_ENTER, KeyPlace::Of(Place::kKeypadEnter)},
    {SDL_SCANCODE_TAB, KeyPlace::Of(Place::kTab)},     {SDL_SCANCODE_PAUSE, KeyPlace::Of(Place::kPause)},
    {SDL_SCANCODE_MINUS, KeyPlace::Typing('-')},       {SDL_SCANCODE_EQUALS, KeyPlace::Typing('=')},
    {SDL_SCANCODE_LEFTBRACKET, KeyPlace::Typing('[')}, {SDL_SCANCODE_RIGHTBRACKET, KeyPlace::Typing(']')},
    {SDL_SCANCODE_SEMICOLON, KeyPlace::Typing(';')},   {SDL_SCANCODE_APOSTROPHE, KeyPlace::Typing('\'')},
    {SDL_SCANCODE_GRAVE, KeyPlace::Typing('`')},       {SDL_SCANCODE_BACKSLASH, KeyPlace::Typing('\\')},
    {SDL_SCANCODE_COMMA, KeyPlace::Typing(',')},       {SDL_SCANCODE_PERIOD, KeyPlace::Typing('.')},
    {SDL_SCANCODE_SLASH, KeyPlace::Typing('/')},
}};
// The keypad's digits are cursor keys while Num Lock is off.
constexpr std::array<PlaceOfScancode, 10> kKeypadPlaces = {{
    {SDL_SCANCODE_KP_7, KeyPlace::Of(PcKey::kHome)},   {SDL_SCANCODE_KP_8, KeyPlace::Of(PcKey::kUp)},
    {SDL_SCANCODE_KP_9, KeyPlace::Of(PcKey::kPgUp)},   {SDL_SCANCODE_KP_4, KeyPlace::Of(PcKey::kLeft)},
    {SDL_SCANCODE_KP_6, KeyPlace::Of(PcKey::kRight)},  {SDL_SCANCODE_KP_1, KeyPlace::Of(PcKey::kEnd)},
    {SDL_SCANCODE_KP_2, KeyPlace::Of(PcKey::kDown)},   {SDL_SCANCODE_KP_3, KeyPlace::Of(PcKey::kPgDn)},
    {SDL_SCANCODE_KP_0, KeyPlace::Of(PcKey::kIns)},    {SDL_SCANCODE_KP_PERIOD, KeyPlace::Of(PcKey::kDel)},
}};
// clang-format on

KeyPlace PlaceOf(const SDL_Keysym& k) {
  const SDL_Scancode sc = k.scancode;
  // Tested by keysym before any scancode, so a key that the layout makes Pause counts as Pause
  // wherever it sits.
  if (k.sym == SDLK_PAUSE) return KeyPlace::Of(Place::kPause);
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
    return KeyPlace::Typing(static_cast<std::uint8_t>('a' + (sc - SDL_SCANCODE_A)));
  // SDL numbers 1 ... 9, 0 in a row.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0)
    return KeyPlace::Typing(static_cast<std::uint8_t>("1234567890"[sc - SDL_SCANCODE_1]));
  // F1 gives 1 + 0 and F12 gives 1 + 11; the range relies on SDL numbering these twelve in a row.
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return KeyPlace::Of(FunctionKey(1 + (sc - SDL_SCANCODE_F1)));
  for (const PlaceOfScancode& p : kPlaces)
    if (sc == p.scancode) return p.place;
  // With Num Lock on, the keypad's digits and point skip this table and end as Typing(0) below.
  // Keypad Enter is in kPlaces, so it is found either way.
  if (!(k.mod & KMOD_NUM))
    for (const PlaceOfScancode& p : kKeypadPlaces)
      if (sc == p.scancode) return p.place;
  return KeyPlace::Typing(0);
}

}  // namespace

WindowKeyDown TranslateKeyDown(const SDL_Keysym& k) {
  // The right Alt is AltGr on many layouts.
  const KeyModifiers mods{.shift = (k.mod & KMOD_SHIFT) != 0,
                          .ctrl = (k.mod & KMOD_CTRL) != 0,
                          .alt = (k.mod & KMOD_LALT) != 0,
                          .alt_graph = (k.mod & (KMOD_RALT | KMOD_MODE)) != 0};
  // SDL's keysym is the character itself for keys that type one: 'a' is 0x61 and passes. An arrow
  // key's has a high bit set and a letter such as 0xDF lies beyond ASCII, so both become 0.
  const std::uint8_t layout_char = k.sym > 0 && k.sym < 0x80 ? static_cast<std::uint8_t>(k.sym) : 0;
  const PcKeyDown pc = PcKeyFor(PlaceOf(k), layout_char, mods);
  switch (pc.kind) {
    // The character waits for the text input that follows, so that the
    // layout, Shift and Caps Lock decide it.
    case PcKeyDown::Kind::kTyped: return {WindowKeyDown::Kind::kText, {}};
    case PcKeyDown::Kind::kKey: return {WindowKeyDown::Kind::kKey, pc.key};
    case PcKeyDown::Kind::kBreak: return {WindowKeyDown::Kind::kBreak, {}};
    case PcKeyDown::Kind::kNothing: break;
  }
  return {};
}

std::vector<Key> TranslateText(std::string_view utf8) {
  std::vector<Key> keys;
  // Bytes are tested singly, with no decoding: every byte of a multi-byte UTF-8 character is 0x80
  // or more, so such a character drops out whole. "a" followed by U+00E9 arrives as 0x61 0xC3 0xA9
  // and yields just the key for 'a'. Empty text yields an empty list.
  for (unsigned char byte : utf8)
    if (byte >= 0x20 && byte < 0x7F) keys.push_back(CharKey(byte));
  return keys;
}

}  // namespace zodaruv
