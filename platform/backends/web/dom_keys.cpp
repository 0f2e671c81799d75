#include "platform/backends/web/dom_keys.h"

#include <array>
#include <optional>

#include "platform/keys/key_rules.h"

namespace zodaruv {
namespace {

using Place = KeyPlace::Kind;

struct PlaceOfName {
  std::string_view name;
  KeyPlace place;
};
// By the layout's key name: the keypad's digits are named so only while Num
// Lock is off.
constexpr std::array<PlaceOfName, 10> kNavKeys = {{
    {"Home", KeyPlace::Of(PcKey::kHome)},
    {"ArrowUp", KeyPlace::Of(PcKey::kUp)},
    {"PageUp", KeyPlace::Of(PcKey::kPgUp)},
    {"ArrowLeft", KeyPlace::Of(PcKey::kLeft)},
    {"ArrowRight", KeyPlace::Of(PcKey::kRight)},
    {"End", KeyPlace::Of(PcKey::kEnd)},
    {"ArrowDown", KeyPlace::Of(PcKey::kDown)},
    {"PageDown", KeyPlace::Of(PcKey::kPgDn)},
    {"Insert", KeyPlace::Of(PcKey::kIns)},
    {"Delete", KeyPlace::Of(PcKey::kDel)},
}};

// By the key's place.
constexpr std::array<PlaceOfName, 16> kPlaces = {{
    {"Escape", KeyPlace::Of(Place::kEsc)},
    {"Backspace", KeyPlace::Of(Place::kBackspace)},
    {"Enter", KeyPlace::Of(Place::kEnter)},
    {"NumpadEnter", KeyPlace::Of(Place::kKeypadEnter)},
    {"Tab", KeyPlace::Of(Place::kTab)},
    {"Minus", KeyPlace::Typing('-')},
    {"Equal", KeyPlace::Typing('=')},
    {"BracketLeft", KeyPlace::Typing('[')},
    {"BracketRight", KeyPlace::Typing(']')},
    {"Semicolon", KeyPlace::Typing(';')},
    {"Quote", KeyPlace::Typing('\'')},
    {"Backquote", KeyPlace::Typing('`')},
    {"Backslash", KeyPlace::Typing('\\')},
    {"Comma", KeyPlace::Typing(',')},
    {"Period", KeyPlace::Typing('.')},
    {"Slash", KeyPlace::Typing('/')},
}};

std::optional<int> FunctionKeyNumber(std::string_view code) {
  if (code.size() < 2 || code.size() > 3 || code[0] != 'F') return std::nullopt;
  int n = 0;
  for (char c : code.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > 12) return std::nullopt;
  return n;
}

KeyPlace PlaceOf(const DomKeyEvent& e) {
  // Ctrl+Pause is named "Cancel" by some systems.
  if (e.code == "Pause" || e.key == "Pause" || e.key == "Cancel") return KeyPlace::Of(Place::kPause);
  if (const auto n = FunctionKeyNumber(e.code)) return KeyPlace::Of(FunctionKey(*n));
  for (const PlaceOfName& nav : kNavKeys)
    if (e.key == nav.name) return nav.place;
  const std::string_view code = e.code;
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
    return KeyPlace::Typing(static_cast<std::uint8_t>(code[3] - 'A' + 'a'));
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9')
    return KeyPlace::Typing(static_cast<std::uint8_t>(code[5]));
  for (const PlaceOfName& p : kPlaces)
    if (code == p.name) return p.place;
  return KeyPlace::Typing(0);
}

}  // namespace

DomKeyDown TranslateDomKey(const DomKeyEvent& e) {
  const std::uint8_t layout_char = e.key.size() == 1 ? static_cast<std::uint8_t>(e.key[0]) : 0;
  const PcKeyDown pc = PcKeyFor(PlaceOf(e), layout_char, {e.shift, e.ctrl, e.alt, e.alt_graph});
  switch (pc.kind) {
    // Printable ASCII, as the window takes from its text input; dead keys,
    // modifiers and characters beyond ASCII give nothing.
    case PcKeyDown::Kind::kTyped:
      if (layout_char >= 0x20 && layout_char < 0x7F) return {DomKeyDown::Kind::kKey, CharKey(layout_char)};
      break;
    case PcKeyDown::Kind::kKey: return {DomKeyDown::Kind::kKey, pc.key};
    case PcKeyDown::Kind::kBreak: return {DomKeyDown::Kind::kBreak, {}};
    case PcKeyDown::Kind::kNothing: break;
  }
  return {};
}

namespace {
constexpr int kKeyBit = 1 << 16, kBreakBit = 1 << 17;
}

int PageKeyNumber(const DomKeyDown& down) {
  switch (down.kind) {
    case DomKeyDown::Kind::kKey: return kKeyBit | down.key.ch << 8 | down.key.scan;
    case DomKeyDown::Kind::kBreak: return kBreakBit;
    case DomKeyDown::Kind::kNothing: break;
  }
  return 0;
}

DomKeyDown FromPageKeyNumber(int number) {
  if (number & kBreakBit) return {DomKeyDown::Kind::kBreak, {}};
  if (number & kKeyBit)
    return {DomKeyDown::Kind::kKey, Key{static_cast<std::uint8_t>(number >> 8), static_cast<std::uint8_t>(number)}};
  return {};
}

}  // namespace zodaruv
