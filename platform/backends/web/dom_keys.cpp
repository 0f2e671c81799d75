#include "platform/backends/web/dom_keys.h"

#include <array>
#include <optional>

#include "platform/keys/pc_keys.h"

namespace zodaruv {
namespace {

using Kind = DomKeyDown::Kind;

DomKeyDown Code(std::uint8_t ch) { return {Kind::kKey, CharKey(ch)}; }
DomKeyDown Scan(std::uint8_t scan) { return {Kind::kKey, ScanKey(scan)}; }

// By the layout's key name: the keypad's digits are named so only while Num
// Lock is off.
struct NavKey {
  std::string_view name;
  PcKey pc;
};
constexpr std::array<NavKey, 10> kNavKeys = {{
    {"Home", PcKey::kHome},
    {"ArrowUp", PcKey::kUp},
    {"PageUp", PcKey::kPgUp},
    {"ArrowLeft", PcKey::kLeft},
    {"ArrowRight", PcKey::kRight},
    {"End", PcKey::kEnd},
    {"ArrowDown", PcKey::kDown},
    {"PageDown", PcKey::kPgDn},
    {"Insert", PcKey::kIns},
    {"Delete", PcKey::kDel},
}};

struct PlacedChar {
  std::string_view code;
  std::uint8_t ch;
};
constexpr std::array<PlacedChar, 11> kPunctuation = {{
    {"Minus", '-'},
    {"Equal", '='},
    {"BracketLeft", '['},
    {"BracketRight", ']'},
    {"Semicolon", ';'},
    {"Quote", '\''},
    {"Backquote", '`'},
    {"Backslash", '\\'},
    {"Comma", ','},
    {"Period", '.'},
    {"Slash", '/'},
}};

// The character the key at this place types on a US keyboard.
std::optional<std::uint8_t> UsCharacterAt(std::string_view code) {
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
    return static_cast<std::uint8_t>(code[3] - 'A' + 'a');
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9')
    return static_cast<std::uint8_t>(code[5]);
  for (const PlacedChar& p : kPunctuation)
    if (code == p.code) return p.ch;
  return std::nullopt;
}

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

// Ctrl with a key that has a control character: letters by the layout's
// letter, the rest by place.
std::optional<std::uint8_t> CtrlCharacter(const DomKeyEvent& e) {
  if (e.key.size() == 1) {
    const char c = e.key[0];
    if (c >= 'a' && c <= 'z') return CtrlLetterChar(c);
    if (c >= 'A' && c <= 'Z') return CtrlLetterChar(static_cast<char>(c - 'A' + 'a'));
  }
  if (e.code == "BracketLeft") return kCtrlLeftBracketChar;
  if (e.code == "Backslash") return kCtrlBackslashChar;
  if (e.code == "BracketRight") return kCtrlRightBracketChar;
  if (e.code == "Digit6") return kCtrlCaretChar;
  if (e.code == "Minus") return kCtrlMinusChar;
  return std::nullopt;
}

}  // namespace

DomKeyDown TranslateDomKey(const DomKeyEvent& e) {
  // Browsers that see AltGr as Ctrl+Alt set AltGraph too: the layout's
  // character is what the user asked for.
  const bool alt = e.alt && !e.alt_graph;
  const bool ctrl = e.ctrl && !e.alt_graph;
  const bool shift = e.shift;

  // Ctrl+Pause is named "Cancel" by some systems.
  if (e.code == "Pause" || e.key == "Pause" || e.key == "Cancel")
    return ctrl ? DomKeyDown{Kind::kBreak, {}} : DomKeyDown{};

  if (const auto n = FunctionKeyNumber(e.code)) return Scan(PcScanCode(FunctionKey(*n), shift, ctrl, alt));

  for (const NavKey& nav : kNavKeys)
    if (e.key == nav.name) return Scan(PcScanCode(nav.pc, shift, ctrl, alt));

  if (e.code == "Escape") return alt ? Scan(kAltEscScan) : Code(kEscChar);
  if (e.code == "Backspace")
    return alt ? Scan(kAltBackspaceScan) : ctrl ? Code(kCtrlBackspaceChar) : Code(kBackspaceChar);
  if (e.code == "Enter") return alt ? Scan(kAltEnterScan) : ctrl ? Code(kCtrlEnterChar) : Code(kEnterChar);
  if (e.code == "NumpadEnter") return alt ? Scan(kAltKeypadEnterScan) : ctrl ? Code(kCtrlEnterChar) : Code(kEnterChar);
  if (e.code == "Tab")
    return alt ? Scan(kAltTabScan) : ctrl ? Scan(kCtrlTabScan) : shift ? Scan(kShiftTabScan) : Code(kTabChar);

  if (alt) {
    if (const auto ch = UsCharacterAt(e.code))
      if (const auto scan = AltScanCode(*ch)) return Scan(*scan);
    return {};
  }
  if (ctrl) {
    if (const auto ch = CtrlCharacter(e)) return Code(*ch);
    return {};
  }
  // Printable ASCII, as the window takes from its text input; dead keys,
  // modifiers and characters beyond ASCII give nothing.
  if (e.key.size() == 1 && e.key[0] >= 0x20 && e.key[0] < 0x7F) return Code(static_cast<std::uint8_t>(e.key[0]));
  return {};
}

}  // namespace zodaruv
