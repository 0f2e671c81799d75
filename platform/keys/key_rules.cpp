/*
 * Decides what a key press means from its place, the layout's character and the modifiers.
 * PcKeyFor answers keys with fixed codes straight from the switch; typing keys go on through Alt,
 * then Ctrl, and are otherwise left as typed.
 */
#include "platform/keys/key_rules.h"

#include <optional>

namespace zodaruv {
namespace {

using Kind = PcKeyDown::Kind;
using Place = KeyPlace::Kind;

PcKeyDown Code(std::uint8_t ch) { return {Kind::kKey, CharKey(ch)}; }
PcKeyDown Scan(std::uint8_t scan) { return {Kind::kKey, ScanKey(scan)}; }

// Ctrl with a key that has a control character: letters by the layout's
// letter, the rest by place.
std::optional<std::uint8_t> CtrlCharacter(std::uint8_t us_char, std::uint8_t layout_char) {
  if (layout_char >= 'a' && layout_char <= 'z') return CtrlLetterChar(static_cast<char>(layout_char));
  // Capitals are folded first, so 'C' and 'c' both give 3.
  if (layout_char >= 'A' && layout_char <= 'Z') return CtrlLetterChar(static_cast<char>(layout_char - 'A' + 'a'));
  switch (us_char) {
    case '[': return kCtrlLeftBracketChar;
    case '\\': return kCtrlBackslashChar;
    case ']': return kCtrlRightBracketChar;
    case '6': return kCtrlCaretChar;
    case '-': return kCtrlMinusChar;
    default: return std::nullopt;
  }
}

}  // namespace

PcKeyDown PcKeyFor(KeyPlace place, std::uint8_t layout_char, KeyModifiers mods) {
  // AltGr cancels Alt and Ctrl for every place, so AltGr with F1 gives the plain code 59.
  const bool alt = mods.alt && !mods.alt_graph;
  const bool ctrl = mods.ctrl && !mods.alt_graph;
  const bool shift = mods.shift;
  switch (place.kind) {
    case Place::kPause: return ctrl ? PcKeyDown{Kind::kBreak, {}} : PcKeyDown{};
    case Place::kPcKey: return Scan(PcScanCode(place.pc_key, shift, ctrl, alt));
    case Place::kEsc: return alt ? Scan(kAltEscScan) : Code(kEscChar);
    case Place::kBackspace:
      return alt ? Scan(kAltBackspaceScan) : ctrl ? Code(kCtrlBackspaceChar) : Code(kBackspaceChar);
    case Place::kEnter: return alt ? Scan(kAltEnterScan) : ctrl ? Code(kCtrlEnterChar) : Code(kEnterChar);
    case Place::kKeypadEnter: return alt ? Scan(kAltKeypadEnterScan) : ctrl ? Code(kCtrlEnterChar) : Code(kEnterChar);
    case Place::kTab:
      return alt ? Scan(kAltTabScan) : ctrl ? Scan(kCtrlTabScan) : shift ? Scan(kShiftTabScan) : Code(kTabChar);
    case Place::kTyping: break;
  }
  // Alt is tried before Ctrl, so both held with A give 30. A place without a US character gives
  // nothing here.
  if (alt) {
    if (place.us_char != 0)
      if (const auto scan = AltScanCode(place.us_char)) return Scan(*scan);
    return {};
  }
  // Ctrl with a key that has no control character, such as 1, gives nothing; it must not fall
  // through and count as typed.
  if (ctrl) {
    if (const auto ch = CtrlCharacter(place.us_char, layout_char)) return Code(*ch);
    return {};
  }
  return {Kind::kTyped, {}};
}

}  // namespace zodaruv
