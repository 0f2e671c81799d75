// The PC keyboard's rules: modifiers over the F-keys, the grey keys and the
// keys of the typing area, Alt by place, Ctrl by letter, and AltGr.
#include <gtest/gtest.h>

#include "platform/keys/key_rules.h"

namespace zodaruv {
namespace {

using Kind = PcKeyDown::Kind;
using Place = KeyPlace::Kind;

// Each row hands PcKeyFor a key's place, the character the layout gives there and the modifiers
// held, then checks what comes back: text left to the layout (kTyped), a PC key code (kKey), the
// break, or nothing. To pin down a new rule, add a row.
TEST(KeyRulesTest, KeysGiveTheCodesThePcGave) {
  const KeyModifiers none, shift{.shift = true}, ctrl{.ctrl = true}, alt{.alt = true};
  // The place where a US keyboard has Q. Rows that pair it with 'a' are an AZERTY keyboard, where
  // the same place types another letter.
  const KeyPlace q = KeyPlace::Typing('q');
  struct Case {
    const char* what;
    KeyPlace place;
    // What the user's own layout types here, which may differ from the character that names the
    // place; 0 where it types nothing.
    std::uint8_t layout_char;
    KeyModifiers mods;
    Kind kind;
    // Compared for kKey rows only, so rows of another kind leave it empty.
    Key code;
  };
  // Alt goes by place: the Q place gives scan code 16 whether the layout says 'q' or 'a'. Ctrl
  // goes by the layout's letter, in either case: 'a' gives 1, and 'Z' under Caps Lock gives 26,
  // its number in the alphabet. Ctrl+[ gives 27, the character's code 91 less 64. Ctrl+6 and
  // Ctrl+- give 30 and 31, while Ctrl+1 has no code and gives nothing. AltGr cancels Alt and Ctrl,
  // even when both are reported along with it, so the layout's '@' is typed and AltGr+F1 stays 59.
  const Case cases[] = {
      {"letter: the layout's character", q, 'q', none, Kind::kTyped, {}},
      {"AltGr: the layout's character", q, '@', {.alt_graph = true}, Kind::kTyped, {}},
      {"AltGr reported as Ctrl+Alt", q, '@', {.ctrl = true, .alt = true, .alt_graph = true}, Kind::kTyped, {}},
      {"Shift alone: the layout's, which is none", KeyPlace::Typing(0), 0, shift, Kind::kTyped, {}},
      {"Alt+Q", q, 'q', alt, Kind::kKey, ScanKey(16)},
      {"Alt+A on AZERTY: by place", q, 'a', alt, Kind::kKey, ScanKey(16)},
      {"Alt+/", KeyPlace::Typing('/'), '/', alt, Kind::kKey, ScanKey(53)},
      {"Alt+=", KeyPlace::Typing('='), '=', alt, Kind::kKey, ScanKey(131)},
      {"Alt+1", KeyPlace::Typing('1'), '1', alt, Kind::kKey, ScanKey(120)},
      {"Alt with a key the US keyboard types nothing at", KeyPlace::Typing(0), '5', alt, Kind::kNothing, {}},
      {"Ctrl+A on AZERTY: by letter", q, 'a', ctrl, Kind::kKey, CharKey(1)},
      {"Ctrl+Caps Lock+z", KeyPlace::Typing('z'), 'Z', ctrl, Kind::kKey, CharKey(26)},
      {"Ctrl+[", KeyPlace::Typing('['), '[', ctrl, Kind::kKey, CharKey(27)},
      {"Ctrl+\\", KeyPlace::Typing('\\'), '\\', ctrl, Kind::kKey, CharKey(28)},
      {"Ctrl+6", KeyPlace::Typing('6'), '6', ctrl, Kind::kKey, CharKey(30)},
      {"Ctrl+-", KeyPlace::Typing('-'), '-', ctrl, Kind::kKey, CharKey(31)},
      {"Ctrl+1: nothing", KeyPlace::Typing('1'), '1', ctrl, Kind::kNothing, {}},
      {"Esc", KeyPlace::Of(Place::kEsc), 0, none, Kind::kKey, CharKey(27)},
      {"Alt+Esc", KeyPlace::Of(Place::kEsc), 0, alt, Kind::kKey, ScanKey(1)},
      {"Backspace", KeyPlace::Of(Place::kBackspace), 0, none, Kind::kKey, CharKey(8)},
      {"Ctrl+Backspace", KeyPlace::Of(Place::kBackspace), 0, ctrl, Kind::kKey, CharKey(127)},
      {"Alt+Backspace", KeyPlace::Of(Place::kBackspace), 0, alt, Kind::kKey, ScanKey(14)},
      {"Enter", KeyPlace::Of(Place::kEnter), 0, none, Kind::kKey, CharKey(13)},
      {"Ctrl+Enter", KeyPlace::Of(Place::kEnter), 0, ctrl, Kind::kKey, CharKey(10)},
      {"Alt+Enter", KeyPlace::Of(Place::kEnter), 0, alt, Kind::kKey, ScanKey(28)},
      {"keypad Enter", KeyPlace::Of(Place::kKeypadEnter), 0, none, Kind::kKey, CharKey(13)},
      {"Alt+keypad Enter", KeyPlace::Of(Place::kKeypadEnter), 0, alt, Kind::kKey, ScanKey(166)},
      {"Tab", KeyPlace::Of(Place::kTab), 0, none, Kind::kKey, CharKey(9)},
      {"Shift+Tab", KeyPlace::Of(Place::kTab), 0, shift, Kind::kKey, ScanKey(15)},
      {"Ctrl+Tab", KeyPlace::Of(Place::kTab), 0, ctrl, Kind::kKey, ScanKey(148)},
      {"Alt+Tab", KeyPlace::Of(Place::kTab), 0, alt, Kind::kKey, ScanKey(165)},
      {"F1", KeyPlace::Of(PcKey::kF1), 0, none, Kind::kKey, ScanKey(59)},
      {"Shift+F1", KeyPlace::Of(PcKey::kF1), 0, shift, Kind::kKey, ScanKey(84)},
      {"Ctrl+F10", KeyPlace::Of(PcKey::kF10), 0, ctrl, Kind::kKey, ScanKey(103)},
      {"Alt beats Ctrl and Shift on F-keys",
       KeyPlace::Of(PcKey::kF10),
       0,
       {.shift = true, .ctrl = true, .alt = true},
       Kind::kKey,
       ScanKey(113)},
      {"Shift+F12", KeyPlace::Of(PcKey::kF12), 0, shift, Kind::kKey, ScanKey(136)},
      {"Alt+F12", KeyPlace::Of(PcKey::kF12), 0, alt, Kind::kKey, ScanKey(140)},
      {"AltGr+F1: the plain code",
       KeyPlace::Of(PcKey::kF1),
       0,
       {.alt = true, .alt_graph = true},
       Kind::kKey,
       ScanKey(59)},
      {"Home", KeyPlace::Of(PcKey::kHome), 0, none, Kind::kKey, ScanKey(71)},
      {"Shift+Home: no code of its own", KeyPlace::Of(PcKey::kHome), 0, shift, Kind::kKey, ScanKey(71)},
      {"Ctrl+PgDn", KeyPlace::Of(PcKey::kPgDn), 0, ctrl, Kind::kKey, ScanKey(118)},
      {"Alt+End", KeyPlace::Of(PcKey::kEnd), 0, alt, Kind::kKey, ScanKey(159)},
      {"Del", KeyPlace::Of(PcKey::kDel), 0, none, Kind::kKey, ScanKey(83)},
      {"Ctrl+Pause: the break", KeyPlace::Of(Place::kPause), 0, ctrl, Kind::kBreak, {}},
      {"Pause alone: nothing", KeyPlace::Of(Place::kPause), 0, none, Kind::kNothing, {}},
  };
  for (const Case& c : cases) {
    // The rows share the same few checks, so the trace is what tells which row failed.
    SCOPED_TRACE(c.what);
    const PcKeyDown got = PcKeyFor(c.place, c.layout_char, c.mods);
    EXPECT_EQ(got.kind, c.kind);
    // Character and scan code are checked apart, so a failure shows which half is wrong; a scan
    // key passed off as a character with the same number is caught too.
    if (c.kind == Kind::kKey) {
      EXPECT_EQ(got.key.ch, c.code.ch);
      EXPECT_EQ(got.key.scan, c.code.scan);
    }
  }
}

}  // namespace
}  // namespace zodaruv
